// <afxdisp.h>: automation. Every CCmdTarget has an IDispatch through its dispatch map
// (DISP_FUNCTION...); VARIANT and the COM interfaces come with it.
#pragma once

#include "afxwin.h"
#include "platform/com/Com.h"
#include "platform/framework/DispatchMap.h"

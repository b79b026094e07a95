// <afxcmn.h>: the common controls: CProgressCtrl, and the controls' messages and styles
// (PBM_*, SB_*, InitCommonControlsEx). docs/porting.md lists what else is provided.
#pragma once

#include "afxwin.h"

#include "platform/framework/CProgressCtrl.h"

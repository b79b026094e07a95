// <afxcmn.h>: the common controls. None is provided yet (docs/porting.md); the header exists so
// that sources including it build, with the rest of the framework.
#pragma once

#include "afxwin.h"

// <winresrc.h>: the constants of resource scripts. In a script (RC_INVOKED) it defines them all;
// in a source the platform's headers define most of them, and only the script-only names
// (IDC_STATIC, VS_VERSION_INFO...) come from here.
#pragma once

#ifdef RC_INVOKED
#include "afxkit/ResourceConstants.h"
#else
#include "afxkit/ResourceConstants.h"
#include "platform/Win32.h"
#endif

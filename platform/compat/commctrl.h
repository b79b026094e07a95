// <commctrl.h>: the common controls the platform draws, the progress bar and the status bar:
// their class names, styles, messages and InitCommonControlsEx. A resource script that includes
// it sees the styles only.
#pragma once

#ifdef RC_INVOKED
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define SBARS_SIZEGRIP 0x0100
#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_NODIVIDER 0x00000040L
#define PROGRESS_CLASS "msctls_progress32"
#define STATUSCLASSNAME "msctls_statusbar32"
#else
#include "windows.h"

#include "platform/user/Progress.h"
#include "platform/user/StatusBar.h"
#endif

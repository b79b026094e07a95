// <commdlg.h>: the common dialogs (GetOpenFileName, GetSaveFileName, ChooseColor), by their
// unsuffixed names as a build without UNICODE has them. <windows.h> includes it.
#pragma once

#ifndef RC_INVOKED
#include "platform/user/CommonDialogs.h"

typedef OPENFILENAMEA OPENFILENAME;
typedef LPOPENFILENAMEA LPOPENFILENAME;
typedef CHOOSECOLORA CHOOSECOLOR;
typedef LPCHOOSECOLORA LPCHOOSECOLOR;
#define OPENFILENAME_SIZE_VERSION_400 OPENFILENAME_SIZE_VERSION_400A

#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA
#define ChooseColor ChooseColorA
#endif

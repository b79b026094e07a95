// <afxdlgs.h>: the framework's standard dialogs: the file dialog and the colour dialog, on the
// system's common dialogs. <afxext.h> includes it.
#pragma once

#include "afxwin.h"
#include "commdlg.h"

#include "platform/framework/CColorDialog.h"
#include "platform/framework/CFileDialog.h"

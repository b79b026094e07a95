// <afxext.h>: the framework's extensions: the control bars (CControlBar, CStatusBar) that the
// frame lays out. Toolbars, splitters and form views are not provided (docs/porting.md lists
// what is); the standard dialogs come with <afxdlgs.h>, the rest of the framework with
// <afxwin.h>.
#pragma once

#include "afxwin.h"
#include "afxdlgs.h"

#include "platform/framework/CControlBar.h"
#include "platform/framework/CStatusBar.h"

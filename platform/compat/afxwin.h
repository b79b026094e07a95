// <afxwin.h> for ported programs: the whole framework (applications, threads, windows, frames,
// dialogs and data exchange, the standard controls, menus, device contexts, message maps), the
// standard identifiers of <afxres.h>, and everything of <afx.h>.
#pragma once

#include "afx.h"
#include "afxres.h"

// Marks message-map handlers in class declarations; it expands to nothing.
#define afx_msg

// Cursors: the system cursors and the process's wait-cursor count.
#pragma once

#include "platform/base/Types.h"

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)

// System cursors with a null instance; no module declares cursors.
HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HCURSOR WINAPI SetCursor(HCURSOR hCursor);
HCURSOR WINAPI GetCursor();

namespace afx::platform {

// The framework's BeginWaitCursor/EndWaitCursor: while the count is above 0 the cursor shown
// is the wait cursor. endWaitCursor never takes the count below 0.
void beginWaitCursor();
void endWaitCursor();
int waitCursorCount();

// The name of a system cursor ("arrow", "wait", ...), "" for a bad handle.
const char* cursorName(HCURSOR cursor);

} // namespace afx::platform

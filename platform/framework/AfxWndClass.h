// Window classes the framework registers on the program's behalf.
#pragma once

#include "platform/base/Types.h"

// The name of a window class with the framework's window procedure and these style, cursor,
// background and icon, registered for the application's instance on first use. The name stays
// valid for the life of the process; null (with the last error) when registration fails.
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr,
                                   HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);

namespace afx::platform {
// The framework's default class, for a CWnd created without a class name: double clicks, the
// arrow cursor, no background of its own.
LPCTSTR defaultWindowClass();
} // namespace afx::platform

// A plain-text picture of the desktop, for tests, the demo and anyone debugging a backend.
#pragma once

#include <string>

namespace afx::platform {

// Each top-level window of this process, front to back: its handle, class, title, state
// (visible or hidden, minimized, active, foreground, disabled, invalid) and menu bar; with
// withPopups the items of each pop-up too. The last line names the cursor shown.
std::string renderDesktop(bool withPopups = false);

} // namespace afx::platform

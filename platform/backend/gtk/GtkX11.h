// What GTK 4 leaves to X11 itself. Kept apart: Xlib's macros (None, Bool, Status) would clash
// with the rest of the backend.
#pragma once

#include <gdk/gdk.h>

namespace afx::platform::gtk {

// Moves a toplevel surface on X11 (GTK 4 has no call for it); nothing on another display.
void moveX11Surface(GdkSurface* surface, int x, int y);
// The X window of a surface; 0 on another display.
unsigned long x11WindowOf(GdkSurface* surface);

} // namespace afx::platform::gtk

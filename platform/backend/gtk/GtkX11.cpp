/*
 * Reaches past GTK to Xlib for surfaces that prove to be X11 ones at run time; built without X11
 * support, the move does nothing and the window is 0.
 */
#include "platform/backend/gtk/GtkX11.h"

#if defined(GDK_WINDOWING_X11) && defined(AFX_HAVE_X11)
#include <gdk/x11/gdkx.h>
#endif

namespace afx::platform::gtk {

void moveX11Surface(GdkSurface* surface, int x, int y) {
#if defined(GDK_WINDOWING_X11) && defined(AFX_HAVE_X11)
    if (GDK_IS_X11_SURFACE(surface))
        XMoveWindow(GDK_SURFACE_XDISPLAY(surface), GDK_SURFACE_XID(surface), x, y);
#else
    (void)surface, (void)x, (void)y;
#endif
}

unsigned long x11WindowOf(GdkSurface* surface) {
#if defined(GDK_WINDOWING_X11) && defined(AFX_HAVE_X11)
    if (GDK_IS_X11_SURFACE(surface))
        return GDK_SURFACE_XID(surface);
#endif
    (void)surface;
    return 0;
}

} // namespace afx::platform::gtk

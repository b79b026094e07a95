// The host's resources, compiled into each test executable (the application module): the
// frame's default menu and accelerators under IDR_FRAME, and the views' own menus and table.
#include "frame/AFXFrame.h"
#include "platform/user/Resources.h"
#include "tests/support/HostFixture.h"

using afx::platform::item;
using afx::platform::popup;

// These tables are built so that tests can tell whose menu or accelerators are in effect.
AFX_RESOURCES(r) {
    r.string(IDR_FRAME, "Host\nHost frame");
    r.menu(IDR_FRAME,
           {
               popup("&File", {item("&New frame", ID_NEW_FRAME), item("&Close", ID_FILE_CLOSE),
                               item("E&xit", ID_APP_EXIT)}),
               popup("&View", {item("&Command", ID_HOST_VIEW_COMMAND),
                               item("&Frame only", ID_HOST_FRAME_ONLY),
                               item("&Nowhere", ID_HOST_NOWHERE), item("&Update", ID_HOST_UPDATE)}),
           });
    // Left is bound twice, with and without Ctrl, to different commands, so a lookup that ignored
    // the modifier would send the wrong one.
    r.accelerators(IDR_FRAME, {{FVIRTKEY | FCONTROL, 'N', ID_NEW_FRAME},
                               {FVIRTKEY | FCONTROL, VK_LEFT, ID_HOST_NOWHERE},
                               {FVIRTKEY, VK_LEFT, ID_HOST_FRAME_ONLY},
                               {FVIRTKEY, VK_F5, ID_HOST_UPDATE}});
    // Both commands also appear in the frame's menu, so the same identifier can be reached from
    // either.
    r.menu(IDR_VIEW_MENU_A, {popup("&Alpha", {item("&Command", ID_HOST_VIEW_COMMAND),
                                              item("&Close", ID_FILE_CLOSE)})});
    // Two popups here against one in the other view menu, so a switch between them changes the
    // number of top-level items.
    r.menu(IDR_VIEW_MENU_B, {popup("&Beta", {item("&New frame", ID_NEW_FRAME)}),
                             popup("&More", {item("E&xit", ID_APP_EXIT)})});
    // Ctrl+Q is absent from the frame's table, so it yields a command only through this one.
    r.accelerators(IDR_VIEW_ACCEL_A, {{FVIRTKEY | FCONTROL, 'Q', ID_HOST_VIEW_COMMAND}});
}

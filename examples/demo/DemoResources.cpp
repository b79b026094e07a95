// The demo's resources: its name, the frame's default menu and accelerators, and the notes
// view's own menu and accelerators, which replace the default ones while that view is current.
#include "examples/demo/DemoIds.h"
#include "platform/user/Resources.h"

using afx::platform::item;
using afx::platform::popup;
using afx::platform::separator;

// Registers by identifier what the frame and the notes view later load. One identifier may serve
// several kinds of resource: IDR_FRAME names a string, an icon, a menu and an accelerator table,
// which are looked up by kind and do not collide.
AFX_RESOURCES(r) {
    r.string(IDS_APPNAME, "afxdemo\nafxkit demonstration");
    r.string(IDR_FRAME, "afxdemo");
    r.icon(IDR_FRAME, "afxdemo frame");
    r.string(AFX_IDS_IDLEMESSAGE, "Ready");
    r.string(ID_INDICATOR_CAPS, "CAP");
    r.string(ID_INDICATOR_NUM, "NUM");

    // In a caption, & marks the mnemonic and the text after \t is a label only; the key itself
    // works through an accelerator table. DemoFront picks items by path, such as "File/Open
    // missing file", so a changed caption needs the same change there.
    auto fileMenu = popup("&File", {
                                       item("&New frame\tCtrl+N", ID_NEW_FRAME),
                                       item("&Open missing file", ID_FILE_OPEN_MISSING),
                                       item("&Close frame", ID_FILE_CLOSE),
                                       separator(),
                                       item("E&xit", ID_APP_EXIT),
                                   });
    // The popups are held in variables because both menus below are built from them, which keeps
    // the shared items alike.
    auto viewMenu = popup("&View", {
                                       item("&Back\tAlt+Left", ID_VIEW_BACK),
                                       item("&Forward\tAlt+Right", ID_VIEW_FORWARD),
                                       separator(),
                                       item("&Notes", ID_VIEW_NOTES),
                                       item("&Counter", ID_VIEW_COUNTER),
                                       item("&Help (throwaway)\tF1", ID_VIEW_HELP),
                                   });
    // The dots in "Options..." are part of the path that the tour picks.
    auto toolsMenu = popup("&Tools", {
                                         item("Start &worker", ID_WORKER_START),
                                         item("&Automation walk", ID_AUTOMATION_WALK),
                                         item("&Copy view text", ID_EDIT_COPY_VIEW),
                                         separator(),
                                         item("&Options...", ID_TOOLS_OPTIONS),
                                     });
    r.menu(IDR_FRAME, {fileMenu, viewMenu, toolsMenu});
    // FVIRTKEY makes the code a virtual key, so letters are written in upper case and match
    // whether or not Caps Lock is on.
    r.accelerators(IDR_FRAME, {
                                  {FVIRTKEY | FCONTROL, 'N', ID_NEW_FRAME},
                                  {FVIRTKEY | FALT, VK_LEFT, ID_VIEW_BACK},
                                  {FVIRTKEY | FALT, VK_RIGHT, ID_VIEW_FORWARD},
                                  {FVIRTKEY, VK_F1, ID_VIEW_HELP},
                                  {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY_VIEW},
                              });

    // The notes view wears the default menus plus its own; its table replaces the default
    // table entirely, so it repeats the keys it keeps.
    r.menu(IDR_NOTES, {fileMenu, viewMenu, toolsMenu,
                       popup("&Notes", {
                                           item("&Type sample text", ID_NOTES_TYPE),
                                           item("&Paste\tCtrl+V", ID_NOTES_PASTE),
                                           item("&Save\tCtrl+S", ID_NOTES_SAVE),
                                       })});
    // Ctrl+S and Ctrl+V are bound in this table and not in the default one, so these keys save and
    // paste only while a notes view is current. The tour sends them at such a point.
    r.accelerators(IDR_NOTES, {
                                  {FVIRTKEY | FCONTROL, 'N', ID_NEW_FRAME},
                                  {FVIRTKEY | FALT, VK_LEFT, ID_VIEW_BACK},
                                  {FVIRTKEY | FALT, VK_RIGHT, ID_VIEW_FORWARD},
                                  {FVIRTKEY | FCONTROL, 'S', ID_NOTES_SAVE},
                                  {FVIRTKEY | FCONTROL, 'V', ID_NOTES_PASTE},
                                  {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY_VIEW},
                              });
}

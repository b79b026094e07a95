// The test binary's own resources: what an application module declares.
#include "tests/platform/framework/TestResources.h"

#include "platform/user/Resources.h"

AFX_RESOURCES(r) {
    // One identifier serves the string, menu, accelerator table and icon: each resource type is
    // looked up separately, so they do not collide.
    r.string(IDR_TEST_FRAME, "Test frame\nDocument");
    r.string(IDS_TEST_PROMPT, "Prompt text");
    r.menu(IDR_TEST_FRAME,
           {
               afx::platform::popup("&File",
                                    {
                                        afx::platform::item("&Hello\tCtrl+H", ID_TEST_HELLO),
                                        afx::platform::item("&App", ID_TEST_APP),
                                    }),
           });
    // The "Ctrl+H" in the menu text is just a label; this entry makes the key work.
    r.accelerators(IDR_TEST_FRAME, {{FVIRTKEY | FCONTROL, 'H', ID_TEST_HELLO}});
    r.icon(IDR_TEST_FRAME, "test frame icon");
    r.menu(IDR_SHARED_MENU, {afx::platform::item("From the application", 1)});
}

/*
 * Checks the platform's resource lookup and some neighbouring user calls against two sources: the
 * resources the test executable declares for itself and those of a shared library loaded at run
 * time. The tests load strings, menus, accelerators, icons and cursors by handle, then through the
 * search chain that CString uses. The application module, the extension modules, the message box
 * record and the wait cursor count outlive a single call, so tests that change them put them back
 * or measure from a known start. The library must be loaded before its handle is looked up and
 * taken off the chain before it is unloaded.
 */
#include "tests/platform/user/TestResources.h"
#include "tests/platform/user/UserFixture.h"

#include <dlfcn.h>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <unistd.h>

AFX_RESOURCES(r) {
    using namespace afx::platform;
    // This id is absent from the library, while IDS_IN_BOTH has a different text there, so the
    // text that comes back tells which module answered.
    r.string(IDS_ONLY_IN_EXECUTABLE, "Test application");
    r.string(IDS_IN_BOTH, "from the executable");
    r.menu(IDR_TEST_FRAME, {
                               popup("&File", {item("&New frame\tCtrl+N", ID_TEST_NEW), separator(),
                                               item("E&xit", ID_TEST_EXIT)}),
                               popup("&Help", {item("&About", ID_TEST_ABOUT, MF_GRAYED)}),
                           });
    r.accelerators(IDR_TEST_FRAME, {{FVIRTKEY | FCONTROL, 'N', ID_TEST_NEW}});
    r.icon(IDR_TEST_FRAME, "frame icon");
    r.icon("NamedIcon", "named icon");
}

namespace afx::test {
namespace {

class ResourcesTest : public UserTest {
protected:
    // Puts the default application module back even when a fatal assertion ends a test between
    // setting and resetting it; otherwise later lookups would start in the wrong module.
    void TearDown() override {
        afx::platform::setApplicationModule(nullptr);
        UserTest::TearDown();
    }
};

TEST_F(ResourcesTest, StringsLoadTruncatedToTheBuffer) {
    char buf[64];
    // The result counts characters without the terminator: "Test application" is 4 + 1 + 11 = 16.
    EXPECT_EQ(LoadStringA(nullptr, IDS_ONLY_IN_EXECUTABLE, buf, sizeof buf), 16);
    EXPECT_STREQ(buf, "Test application");
    // Five bytes hold four characters and the terminator, so the call answers the 4 it copied, not
    // the full 16.
    char small[5];
    EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), IDS_ONLY_IN_EXECUTABLE, small, sizeof small),
              4);
    EXPECT_STREQ(small, "Test");
    EXPECT_EQ(LoadStringA(nullptr, 999, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

    // The string starts with text so that a failed load can be seen to leave it alone rather than
    // empty it.
    CString s("unchanged");
    EXPECT_FALSE(s.LoadString(999));
    EXPECT_EQ(s, "unchanged");
    EXPECT_TRUE(s.LoadString(IDS_IN_BOTH));
    EXPECT_EQ(s, "from the executable");
}

TEST_F(ResourcesTest, FindResourceByIntegerAndStringNames) {
    HMODULE exe = GetModuleHandleA(nullptr);
    EXPECT_TRUE(FindResourceA(exe, MAKEINTRESOURCE(IDR_TEST_FRAME), RT_MENU));
    EXPECT_TRUE(FindResourceA(exe, MAKEINTRESOURCE(IDR_TEST_FRAME), RT_ACCELERATOR));
    // Declared as "NamedIcon": string names match whatever their case.
    EXPECT_TRUE(FindResourceA(exe, "namedicon", RT_GROUP_ICON));
    // Strings are found in blocks of 16, and block names start at 1. For example, id 999 would be
    // in block 999 / 16 + 1 = 63.
    EXPECT_TRUE(FindResourceA(exe, MAKEINTRESOURCE(IDS_ONLY_IN_EXECUTABLE / 16 + 1), RT_STRING));
    EXPECT_FALSE(FindResourceA(exe, MAKEINTRESOURCE(5), RT_MENU));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The id exists for a menu, an accelerator table and an icon, but the type is part of the key,
    // so asking for a dialog fails.
    EXPECT_FALSE(FindResourceA(exe, MAKEINTRESOURCE(IDR_TEST_FRAME), RT_DIALOG));
}

TEST_F(ResourcesTest, MenusAreFreshEachLoadAcceleratorsAndIconsAreShared) {
    HMODULE exe = GetModuleHandleA(nullptr);
    HMENU a = LoadMenuA(exe, MAKEINTRESOURCE(IDR_TEST_FRAME));
    HMENU b = LoadMenuA(exe, MAKEINTRESOURCE(IDR_TEST_FRAME));
    ASSERT_TRUE(a && b);
    // Each load builds a separate menu that the caller must destroy, which is why b outlives a
    // below.
    EXPECT_NE(a, b);
    EXPECT_EQ(GetMenuItemCount(a), 2);
    HMENU file = GetSubMenu(a, 0);
    EXPECT_EQ(GetMenuItemID(file, 0), UINT(ID_TEST_NEW));
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), UINT(MF_SEPARATOR));
    // MF_BYCOMMAND searches the popups too: the item is under Help, yet it is found from the menu
    // bar.
    EXPECT_EQ(GetMenuState(a, ID_TEST_ABOUT, MF_BYCOMMAND), UINT(MF_GRAYED));
    DestroyMenu(a);
    EXPECT_TRUE(IsMenu(b));
    DestroyMenu(b);
    EXPECT_EQ(LoadMenuA(exe, MAKEINTRESOURCE(1)), nullptr);

    HACCEL t1 = LoadAcceleratorsA(exe, MAKEINTRESOURCE(IDR_TEST_FRAME));
    EXPECT_TRUE(t1);
    EXPECT_EQ(LoadAcceleratorsA(exe, MAKEINTRESOURCE(IDR_TEST_FRAME)), t1);
    // With no destination the call copies nothing and answers the number of entries, one here.
    EXPECT_EQ(CopyAcceleratorTableA(t1, nullptr, 0), 1);

    HICON icon = LoadIconA(exe, MAKEINTRESOURCE(IDR_TEST_FRAME));
    EXPECT_EQ(afx::platform::iconDescription(icon), "frame icon");
    EXPECT_EQ(LoadIconA(exe, "NAMEDICON"), LoadIconA(exe, "namedicon"));
    EXPECT_EQ(afx::platform::iconDescription(LoadIconA(nullptr, IDI_APPLICATION)), "application");
    EXPECT_EQ(LoadIconA(exe, MAKEINTRESOURCE(3)), nullptr);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_TRUE(arrow);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    // SetCursor returns the cursor it replaces, which is kept to restore the state afterwards.
    HCURSOR before = SetCursor(arrow);
    EXPECT_EQ(GetCursor(), arrow);
    SetCursor(before);
}

TEST_F(ResourcesTest, TheExecutableIsAModuleWithItsPath) {
    HMODULE exe = GetModuleHandleA(nullptr);
    ASSERT_TRUE(exe);
    // Any address inside a module identifies it; this one is a function compiled into the
    // executable.
    EXPECT_EQ(
        afx::platform::moduleFromAddress(reinterpret_cast<const void*>(&afxDeclareResources_)),
        exe);
    // readlink writes no terminator, so the array is zeroed and its last byte is held back from
    // the call.
    char expected[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", expected, sizeof expected - 1), 0);
    char path[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameA(exe, path, sizeof path), DWORD(std::strlen(expected)));
    EXPECT_STREQ(path, expected);
    char tiny[4];
    // On truncation the result is the whole buffer size, 4, although only three characters and the
    // terminator fit; the error code marks the cut.
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), DWORD(sizeof tiny));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::strlen(tiny), 3u);
    EXPECT_EQ(GetModuleHandleA("no-such-module.so"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

// A file that can't be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ResourcesTest, ALoadedModuleHasItsResourcesAndItsEntryRunsOnLoadAndUnload) {
    // The path has to be in the environment before dlopen, because the library's entry logs while
    // it is being loaded.
    std::string log = temp().file("module.log");
    ::setenv("AFX_TEST_MODULE_LOG", log.c_str(), 1);
    void* lib = ::dlopen(AFX_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << ::dlerror();
    EXPECT_EQ(readAll(log), "attach module only\n");

    HMODULE module = GetModuleHandleA(AFX_TEST_MODULE_PATH);
    ASSERT_TRUE(module);
    EXPECT_NE(module, GetModuleHandleA(nullptr));
    char buf[64];
    EXPECT_GT(LoadStringA(module, IDS_ONLY_IN_MODULE, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "module only");
    EXPECT_TRUE(FindResourceA(module, "modulemenu", RT_MENU));
    HMENU menu = LoadMenuA(module, "ModuleMenu");
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), 300u);
    DestroyMenu(menu);
    EXPECT_TRUE(LoadAcceleratorsA(module, MAKEINTRESOURCE(7)));
    EXPECT_EQ(afx::platform::iconDescription(LoadIconA(module, MAKEINTRESOURCE(IDR_TEST_FRAME))),
              "module icon");

    // The search chain: the application first, then the extension modules.
    CString s;
    // Loading a library doesn't put it on the search chain; its strings are found without a handle
    // only after addResourceModule.
    EXPECT_FALSE(s.LoadString(IDS_ONLY_IN_MODULE));
    afx::platform::addResourceModule(module);
    auto order = afx::platform::resourceSearchOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], GetModuleHandleA(nullptr));
    EXPECT_EQ(order[1], module);
    EXPECT_TRUE(s.LoadString(IDS_ONLY_IN_MODULE));
    EXPECT_EQ(s, "module only");
    // Both modules have this id, and the application comes first in the order, so its text wins.
    EXPECT_TRUE(s.LoadString(IDS_IN_BOTH));
    EXPECT_EQ(s, "from the executable");
    EXPECT_EQ(afx::platform::findResourceModule(MAKEINTRESOURCE(7), RT_ACCELERATOR), module);
    // With the library as the application module the same id gives the other text, which shows
    // that the order decides.
    afx::platform::setApplicationModule(module);
    EXPECT_TRUE(s.LoadString(IDS_IN_BOTH));
    EXPECT_EQ(s, "from the module");
    afx::platform::setApplicationModule(nullptr);
    afx::platform::removeResourceModule(module);
    EXPECT_EQ(afx::platform::resourceSearchOrder().size(), 1u);

    ASSERT_EQ(::dlclose(lib), 0);
    EXPECT_EQ(readAll(log), "attach module only\ndetach module only\n");
    // The handle is now just a stale value; the lookup has to recognise that and fail instead of
    // reading unmapped memory.
    EXPECT_EQ(LoadStringA(module, IDS_ONLY_IN_MODULE, buf, sizeof buf), 0)
        << "the handle of an unloaded module is refused";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    ::unsetenv("AFX_TEST_MODULE_LOG");
}

TEST_F(ResourcesTest, MessageBoxesAnswerTheirDefaultButtonUnlessTold) {
    struct Case {
        UINT type;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
    };
    // Empties the record so that the exact count checked below includes only this test's boxes.
    afx::platform::clearMessageBoxes();
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << c.type;
    // A queued answer overrides the default button. MB_YESNO alone would give IDYES, so IDNO can
    // only come from the queue.
    afx::platform::queueMessageBoxAnswer(IDNO);
    HWND w = makeWindow();
    EXPECT_EQ(MessageBoxA(w, "Really?", "Question", MB_YESNO), IDNO);
    auto shown = afx::platform::shownMessageBoxes();
    // Seven cases and the queued question make eight records, with the newest last.
    ASSERT_EQ(shown.size(), std::size(cases) + 1);
    EXPECT_EQ(shown.back().owner, w);
    EXPECT_EQ(shown.back().caption, "Question");
    EXPECT_EQ(shown.back().text, "Really?");
    EXPECT_EQ(shown.back().answer, IDNO);
    afx::platform::clearMessageBoxes();
}

TEST_F(ResourcesTest, TheWaitCursorCountNeverGoesBelowZero) {
    int start = afx::platform::waitCursorCount();
    afx::platform::beginWaitCursor();
    afx::platform::beginWaitCursor();
    EXPECT_EQ(afx::platform::waitCursorCount(), start + 2);
    EXPECT_NE(afx::platform::renderDesktop().find("cursor: wait"), std::string::npos);
    // One end more than there are begins: from a start of 0, three ends follow two begins, and the
    // count must stop at 0 rather than reach -1.
    for (int i = 0; i < start + 3; ++i)
        afx::platform::endWaitCursor();
    EXPECT_EQ(afx::platform::waitCursorCount(), 0);
    EXPECT_NE(afx::platform::renderDesktop().find("cursor: arrow"), std::string::npos);
}

} // namespace
} // namespace afx::test

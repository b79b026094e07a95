// Lookups along the chain: the application first, then the extension modules.
#include "platform/framework/Afx.h"

#include "tests/platform/framework/TestResources.h"
#include "tests/support/PlatformTest.h"

#include <dlfcn.h>

namespace afx::test {

// The extension module has a class of the same name.
class SharedNameClass : public CObject {
    DECLARE_DYNAMIC(SharedNameClass)
};
IMPLEMENT_DYNAMIC(SharedNameClass, CObject)

namespace {

class ExtensionTest : public PlatformTest {};

TEST_F(ExtensionTest, TheApplicationIsSearchedBeforeTheExtensionModules) {
    HINSTANCE app = AfxGetResourceHandle();
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDR_EXTENSION_MENU), RT_MENU), app);
    EXPECT_EQ(CRuntimeClass::FromName("ExtensionOnlyClass"), nullptr);

    void* module = dlopen(AFX_TEST_EXTENSION_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    HINSTANCE ext = AfxFindResourceHandle(MAKEINTRESOURCE(IDR_EXTENSION_MENU), RT_MENU);
    EXPECT_NE(ext, app);
    EXPECT_NE(ext, nullptr);
    // Both have this one: the application's wins.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDR_SHARED_MENU), RT_MENU), app);
    // What nobody has answers the application, where the load then fails.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(999), RT_MENU), app);

    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_EXTENSION_MENU));
    EXPECT_EQ(menu.GetMenuItemID(0), 2u);
    CMenu shared;
    ASSERT_TRUE(shared.LoadMenu(IDR_SHARED_MENU));
    EXPECT_EQ(shared.GetMenuItemID(0), 1u);

    CRuntimeClass* extClass = CRuntimeClass::FromName("ExtensionOnlyClass");
    ASSERT_NE(extClass, nullptr);
    CObject* made = extClass->CreateObject();
    ASSERT_NE(made, nullptr);
    delete made;
    EXPECT_EQ(CRuntimeClass::FromName("SharedNameClass"), RUNTIME_CLASS(SharedNameClass));

    ASSERT_EQ(dlclose(module), 0);
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(IDR_EXTENSION_MENU), RT_MENU), app);
    EXPECT_EQ(CRuntimeClass::FromName("ExtensionOnlyClass"), nullptr);
}

TEST_F(ExtensionTest, MenusOwnWhatTheyHold) {
    CMenu menu;
    EXPECT_FALSE(menu.Attach(nullptr));
    ASSERT_TRUE(menu.CreatePopupMenu());
    HMENU h = menu.m_hMenu;
    EXPECT_EQ(CMenu::FromHandle(h), &menu);
    EXPECT_EQ(menu.Detach(), h);
    CMenu* temp = CMenu::FromHandle(h);
    ASSERT_NE(temp, nullptr);
    EXPECT_NE(temp, &menu);
    CMenu::DeleteTempMap();
    EXPECT_TRUE(IsMenu(h)); // a temporary object leaves the menu alone
    {
        CMenu owner;
        ASSERT_TRUE(owner.Attach(h));
    }
    EXPECT_FALSE(IsMenu(h)); // deleting the owner destroyed it
    EXPECT_FALSE(menu.DestroyMenu());
    EXPECT_FALSE(menu.LoadMenu(999));
}

} // namespace
} // namespace afx::test

// The constants a resource script sees are the platform's: with both headers in one translation
// unit, any constant spelled differently would be a redefinition, which the build refuses.
#include "platform/Win32.h"

#define RC_INVOKED
#include "afxkit/ResourceConstants.h"
#undef RC_INVOKED

#include <gtest/gtest.h>

namespace {

TEST(ResourceConstants, ScriptOnlyNamesHaveTheirUsualValues) {
    EXPECT_EQ(IDC_STATIC, -1);
    EXPECT_EQ(VS_VERSION_INFO, 1);
    EXPECT_EQ(VK_F5, 0x74);
    EXPECT_EQ(VK_NUMPAD5, 0x65);
    EXPECT_EQ(VK_F13, 0x7C);
    EXPECT_EQ(DS_SHELLFONT, DS_SETFONT | DS_FIXEDSYS);
    EXPECT_EQ(LBS_STANDARD, LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER);
}

} // namespace

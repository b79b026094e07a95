/*
 * Exercises strings and variants at the edges: text with an embedded null, copies that must own
 * their memory, and refusals of null pointers and of a type the functions do not know. Strings
 * placed in a variant are freed through VariantClear.
 */
#include "platform/com/Com.h"

#include "tests/support/PlatformTest.h"

namespace afx::test {
namespace {

class VariantTest : public PlatformTest {};

TEST_F(VariantTest, StringsKeepTheirLengthAndAreCopiedIndependently) {
    // The length 5 is given since a scan would stop at the null after "ab"; SysStringLen reads the
    // stored length instead.
    BSTR s = SysAllocStringLen(L"ab\0cd", 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(s[5], L'\0');

    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = s;
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(SysStringLen(b.bstrVal), 5u);
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);
    // Read after a was cleared, so b cannot share its buffer; index 4 lies past the embedded null.
    EXPECT_EQ(b.bstrVal[4], L'd');
    EXPECT_EQ(VariantClear(&b), S_OK);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST_F(VariantTest, ClearAndCopyRefuseUnknownTypesAndNull) {
    VARIANT v;
    VariantInit(&v);
    v.vt = 0x77;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(nullptr, &v), E_INVALIDARG);

    // A refused copy leaves the destination's value as it was.
    VARIANT dest;
    VariantInit(&dest);
    dest.vt = VT_BSTR;
    dest.bstrVal = SysAllocString(L"kept");
    ASSERT_NE(dest.bstrVal, nullptr);
    EXPECT_EQ(VariantCopy(&dest, &v), DISP_E_BADVARTYPE);
    EXPECT_EQ(dest.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(dest.bstrVal), 4u);
    EXPECT_EQ(dest.bstrVal[0], L'k');
    EXPECT_EQ(VariantClear(&dest), S_OK);
}

} // namespace
} // namespace afx::test

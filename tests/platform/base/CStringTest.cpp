#include "platform/base/CRect.h"
#include "platform/base/CString.h"

#include <gtest/gtest.h>

namespace {

TEST(CString, HasValueSemanticsAndConvertsToACString) {
    CString a("Sample");
    CString b = a;
    b += " Class";
    EXPECT_STREQ(a, "Sample");
    EXPECT_STREQ(b, "Sample Class");
    EXPECT_EQ(b.GetLength(), 12);
    CString null(static_cast<LPCSTR>(nullptr));
    EXPECT_TRUE(null.IsEmpty());
}

TEST(CString, SlicesClampToTheString) {
    CString s("abcdef");
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Left(2), "ab"},     {s.Left(99), "abcdef"}, {s.Right(3), "def"},   {s.Mid(4), "ef"},
        {s.Mid(1, 2), "bc"},   {s.Mid(9), ""},         {s.Left(-1), ""},      {s.Mid(-3, 2), "ab"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.got, c.want);
    EXPECT_EQ(s.Find('d'), 3);
    EXPECT_EQ(s.Find("ef"), 4);
    EXPECT_EQ(s.Find('z'), -1);
}

TEST(CString, FormatsAnyLengthAndComparesWithOrWithoutCase) {
    CString s;
    s.Format("%s-%d", "x", 42);
    EXPECT_STREQ(s, "x-42");
    std::string longText(5000, 'q');
    s.Format("%s!", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5001);
    CString mixed("Hello");
    EXPECT_NE(mixed.Compare("hello"), 0);
    EXPECT_EQ(mixed.CompareNoCase("hELLO"), 0);
}

TEST(CString, BufferAccessTakesTheLengthUpToTheZero) {
    CString s;
    char* p = s.GetBuffer(16);
    std::snprintf(p, 16, "%s", "abc");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_STREQ(s, "abc");
}

TEST(CRect, MeasuresItself) {
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_FALSE(r.IsRectEmpty());
    EXPECT_TRUE(CRect().IsRectNull());
}

} // namespace

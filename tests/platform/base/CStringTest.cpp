/*
 * Checks a copy-on-write string class, and at the end the measurements of a rectangle, through
 * their public members. The first tests set the ground: copies point at the same characters until
 * one of them is written. Larger groups of cases sit in local tables run by a loop, where a label
 * or an index names the failing row. The editing and thread tests come back to sharing and keep an
 * untouched string beside the edited one, to show that a write stays private. Strings go straight
 * into EXPECT_STREQ, which relies on the implicit conversion to a C string.
 */
#include "platform/base/CString.h"
#include "platform/base/CRect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(CString, HasValueSemanticsAndConvertsToACString) {
    CString a("Sample");
    CString b = a;
    b += " Class";
    EXPECT_STREQ(a, "Sample");
    EXPECT_STREQ(b, "Sample Class");
    EXPECT_EQ(b.GetLength(), 12);
    // The cast selects the constructor from a C string, which must take a null pointer as an empty
    // string.
    CString null(static_cast<LPCSTR>(nullptr));
    EXPECT_TRUE(null.IsEmpty());
    CString moved(std::move(b));
    EXPECT_STREQ(moved, "Sample Class");
    EXPECT_TRUE(b.IsEmpty()); // NOLINT(bugprone-use-after-move): a moved-from string is empty
}

TEST(CString, IsOnePointerToItsCharactersSharedUntilWritten) {
    CString a("shared text");
    EXPECT_EQ(sizeof a, sizeof(char*));
    LPCSTR chars = a;
    // Reads the object's own bytes as a pointer: with the size check above, this proves that the
    // object is nothing but the address of its first character. A second data member or a virtual
    // function would break it.
    EXPECT_EQ(*reinterpret_cast<LPCSTR*>(&a), chars);
    CString b = a;
    CString c;
    c = b;
    EXPECT_EQ(b.GetString(), a.GetString());
    EXPECT_EQ(c.GetString(), a.GetString());
    c.SetAt(0, 'S');
    EXPECT_NE(c.GetString(), a.GetString());
    EXPECT_STREQ(a, "shared text");
    EXPECT_STREQ(b, "shared text");
    EXPECT_STREQ(c, "Shared text");
    // Asking for a writable buffer has to detach b from a even with a minimum of 0, and has to
    // keep the existing text, because the caller may write through the pointer at once.
    b.GetBuffer(0)[0] = 'X';
    b.ReleaseBuffer();
    EXPECT_STREQ(a, "shared text");
    EXPECT_STREQ(b, "Xhared text");
}

TEST(CString, PassesItsCharactersToPrintfStyleCalls) {
    CString name("world");
    CString s;
    // The CString is passed without a cast, so %s must end up with the character pointer itself.
    s.Format("hello %s, %d", name, 7);
    EXPECT_STREQ(s, "hello world, 7");
    s.AppendFormat(" [%s|%5s]", name, CString("ab"));
    EXPECT_STREQ(s, "hello world, 7 [world|   ab]");

    char buf[64];
    EXPECT_EQ(sprintf(buf, "<%s>", name), 7);
    EXPECT_STREQ(buf, "<world>");
    // The return value is the length the full text would need, 5 + 5 = 10, while the size of 4
    // leaves room for three characters and the closing zero.
    EXPECT_EQ(snprintf(buf, 4, "%s%s", name, name), 10);
    EXPECT_STREQ(buf, "wor");

    // Long enough to show that formatting has no small fixed limit: 5000 characters and the '!'
    // make 5001, and appending 5000 more makes 10001. The last two being "qq" shows that the
    // append landed after the '!'.
    std::string longText(5000, 'q');
    CString big(longText.c_str());
    s.Format("%s!", big);
    EXPECT_EQ(s.GetLength(), 5001);
    s.AppendFormat("%s", big);
    EXPECT_EQ(s.GetLength(), 10001);
    EXPECT_EQ(s.Right(2), "qq");
    s.Format(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, ProducingMembersFollowTheClassicRules) {
    const CString s("abcdef");
    // Has white space at both ends and one blank inside, which trimming must leave alone. It is
    // const, so the trimming rows work on copies.
    const CString spaced("  \t mid dle \r\n");
    struct Case {
        const char* what;
        // Held by value, so a result taken from a member of a temporary is still there when the
        // loop reads it. Out-of-range arguments are clamped: Mid(-3, 2) starts at 0 and still
        // takes two characters, giving "ab".
        CString got;
        const char* want;
    } cases[] = {
        {"Left", s.Left(2), "ab"},
        {"Left past end", s.Left(99), "abcdef"},
        {"Left negative", s.Left(-1), ""},
        {"Right", s.Right(3), "def"},
        {"Right past start", s.Right(40), "abcdef"},
        {"Mid from", s.Mid(4), "ef"},
        {"Mid count", s.Mid(1, 2), "bc"},
        {"Mid past end", s.Mid(9), ""},
        {"Mid negative start", s.Mid(-3, 2), "ab"},
        {"SpanIncluding", CString("aabbcx").SpanIncluding("ab"), "aabb"},
        {"SpanIncluding none", s.SpanIncluding("xyz"), ""},
        {"SpanExcluding", CString("key=value").SpanExcluding("=:"), "key"},
        {"SpanExcluding all", s.SpanExcluding("xyz"), "abcdef"},
        {"Trim", CString(spaced).Trim(), "mid dle"},
        {"TrimLeft", CString(spaced).TrimLeft(), "mid dle \r\n"},
        {"TrimRight", CString(spaced).TrimRight(), "  \t mid dle"},
        {"Trim char", CString("xxaxx").Trim('x'), "a"},
        {"TrimLeft set", CString("-+-a-").TrimLeft("+-"), "a-"},
        {"TrimRight set", CString("-a-+-").TrimRight("+-"), "-a"},
        {"Trim all", CString("   ").Trim(), ""},
        {"MakeUpper", CString("MiXed 1").MakeUpper(), "MIXED 1"},
        {"MakeLower", CString("MiXed 1").MakeLower(), "mixed 1"},
        {"MakeReverse", CString("abc").MakeReverse(), "cba"},
        {"plus", CString("ab") + "cd" + 'e' + CString("f"), "abcdef"},
        {"char plus", 'a' + CString("b"), "ab"},
        {"repeat", CString('z', 3), "zzz"},
        {"counted", CString("abcdef", 3), "abc"},
        {"counted negative", CString("abc", -2), ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.got, c.want) << c.what;
}

TEST(CString, EditingMembersAnswerTheirCountsAndChangeOnlyTheirOwnCopy) {
    struct Case {
        const char* what;
        const char* start;
        std::function<int(CString&)> edit;
        // For Replace and Remove this is the number of changes, for Insert and Delete the
        // resulting length. Replacing '.' by '.' counts as 0, and Insert(99, "c") on "ab" appends
        // and answers 3.
        int answer;
        const char* want;
    } cases[] = {
        {"Replace chars", "a.b.c", [](CString& s) { return s.Replace('.', '/'); }, 2, "a/b/c"},
        {"Replace same char", "a.b", [](CString& s) { return s.Replace('.', '.'); }, 0, "a.b"},
        {"Replace text", "one two one", [](CString& s) { return s.Replace("one", "1"); }, 2,
         "1 two 1"},
        {"Replace growing", "aXa", [](CString& s) { return s.Replace("a", "aaa"); }, 2, "aaaXaaa"},
        {"Replace with nothing", "a--b", [](CString& s) { return s.Replace("-", nullptr); }, 2,
         "ab"},
        {"Replace empty", "abc", [](CString& s) { return s.Replace("", "x"); }, 0, "abc"},
        {"Replace absent", "abc", [](CString& s) { return s.Replace("zz", "x"); }, 0, "abc"},
        {"Remove", "a b c ", [](CString& s) { return s.Remove(' '); }, 3, "abc"},
        {"Remove absent", "abc", [](CString& s) { return s.Remove('z'); }, 0, "abc"},
        {"Insert char", "ac", [](CString& s) { return s.Insert(1, 'b'); }, 3, "abc"},
        {"Insert text", "ad", [](CString& s) { return s.Insert(1, "bc"); }, 4, "abcd"},
        {"Insert past end", "ab", [](CString& s) { return s.Insert(99, "c"); }, 3, "abc"},
        {"Insert before start", "bc", [](CString& s) { return s.Insert(-5, "a"); }, 3, "abc"},
        {"Insert itself", "ab", [](CString& s) { return s.Insert(1, s); }, 4, "aabb"},
        {"Delete", "abcdef", [](CString& s) { return s.Delete(1, 2); }, 4, "adef"},
        {"Delete one", "abc", [](CString& s) { return s.Delete(0); }, 2, "bc"},
        {"Delete past end", "abc", [](CString& s) { return s.Delete(2, 10); }, 2, "ab"},
        {"Delete outside", "abc", [](CString& s) { return s.Delete(5, 1); }, 3, "abc"},
        {"append itself", "ab", [](CString& s) { return (s += s).GetLength(); }, 4, "abab"},
        {"assign own tail", "abcd", [](CString& s) { return (s = s.GetString() + 2).GetLength(); },
         2, "cd"},
        {"SetAt outside", "abc",
         [](CString& s) {
             // Index 3 is the closing zero of "abc" and not a character, so this write is ignored
             // like the one at -1. Reading beyond the end answers 0.
             s.SetAt(3, 'x');
             s.SetAt(-1, 'x');
             return int(s.GetAt(7));
         },
         0, "abc"},
    };
    for (const auto& c : cases) {
        CString original(c.start);
        // Both strings share their characters here, so an edit that wrote without detaching first
        // would show up in original. The rows that insert, append or assign from the string itself
        // also need the source to stay readable while the target is rebuilt.
        CString s = original;
        EXPECT_EQ(c.edit(s), c.answer) << c.what;
        EXPECT_STREQ(s, c.want) << c.what;
        EXPECT_STREQ(original, c.start) << c.what << ": the shared copy changed";
    }
}

TEST(CString, SearchesAnswerPositionsOrMinusOne) {
    const CString s("abcabc");
    // Positions count from the start of the string, not from the start index: Find("bc", 2) in
    // "abcabc" answers 4. Starting at the length, 6, finds no character, yet an empty text is
    // found there.
    struct Case {
        int got;
        int want;
    } cases[] = {
        {s.Find('c'), 2},        {s.Find('c', 3), 5},       {s.Find('c', 6), -1},
        {s.Find('c', -1), -1},   {s.Find("bc"), 1},         {s.Find("bc", 2), 4},
        {s.Find("zz"), -1},      {s.Find("", 6), 6},        {s.Find(nullptr), -1},
        {s.ReverseFind('a'), 3}, {s.ReverseFind('z'), -1},  {s.FindOneOf("xc"), 2},
        {s.FindOneOf("xy"), -1}, {CString().Find('a'), -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(CString, ComparesWithOrWithoutCaseAndOrders) {
    CString mixed("Hello");
    EXPECT_GT(mixed.Compare("Hellm"), 0);
    // Plain comparison goes by character code, and 'H' sorts before 'h'.
    EXPECT_LT(mixed.Compare("hello"), 0);
    EXPECT_EQ(mixed.CompareNoCase("hELLO"), 0);
    EXPECT_EQ(mixed.Collate("Hello"), 0);
    EXPECT_EQ(mixed.CollateNoCase("HELLO"), 0);
    EXPECT_TRUE(mixed == "Hello");
    EXPECT_TRUE("Hello" == mixed);
    EXPECT_TRUE(mixed != CString("hello"));
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("b") >= "a");
    EXPECT_TRUE(CString() == "");
    // A null pointer is accepted and sorts before any text that has characters.
    EXPECT_GT(mixed.Compare(nullptr), 0);
}

TEST(CString, TokenizeWalksThePiecesAndEndsWithMinusOne) {
    struct Case {
        const char* text;
        const char* separators;
        std::vector<std::string> want;
    } cases[] = {
        {"a,b;;c", ",;", {"a", "b", "c"}},
        {";;lead and trail;", ";", {"lead and trail"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"whole", "", {"whole"}},
        {"whole", nullptr, {"whole"}},
    };
    for (const auto& c : cases) {
        CString s(c.text);
        std::vector<std::string> got;
        // Tokenize reads its start from pos and writes the next start back. The loop tests pos
        // after each call, since -1 means that the token just returned is not a piece. For
        // "a,b;;c" the piece "c" still arrives with another pos, and the call after it sets -1.
        int pos = 0;
        for (CString token = s.Tokenize(c.separators, pos); pos != -1;
             token = s.Tokenize(c.separators, pos))
            got.push_back(token.str());
        EXPECT_EQ(got, c.want) << c.text;
        // Calling again after the end must be harmless: the token is empty and pos stays -1.
        EXPECT_TRUE(s.Tokenize(c.separators, pos).IsEmpty());
        EXPECT_EQ(pos, -1);
    }
}

TEST(CString, BufferAccessTakesTheLengthUpToTheZeroOrAsGiven) {
    CString s;
    char* p = s.GetBuffer(16);
    EXPECT_GE(s.GetAllocLength(), 16);
    std::snprintf(p, 16, "%s", "abc");
    // Without an argument the length is found by looking for the zero, here after 3 characters.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_STREQ(s, "abc");

    p = s.GetBufferSetLength(5);
    EXPECT_EQ(s.GetLength(), 5);
    // No zero is copied, so the length has to come from the caller: ReleaseBuffer(4) cuts the five
    // characters to "1234".
    std::memcpy(p, "12345", 5);
    s.ReleaseBuffer(4);
    EXPECT_STREQ(s, "1234");
    s.ReleaseBuffer(1000); // at most the buffer
    EXPECT_LE(s.GetLength(), s.GetAllocLength());
    s = "xy";
    // Shrinks the allocation to the text itself, so the allocated length is exactly 2.
    s.FreeExtra();
    EXPECT_EQ(s.GetAllocLength(), 2);
    EXPECT_STREQ(s, "xy");
    CString empty;
    // Releasing without an earlier GetBuffer must leave a default-made string valid and empty.
    empty.ReleaseBuffer();
    EXPECT_STREQ(empty.GetBuffer(0), "");
    empty.Empty();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(CString, CopiesLiveSafelyOnManyThreads) {
    const CString shared("the text every thread copies and changes");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it. shared can be captured by
        // reference because the threads are joined before it goes away.
        threads.emplace_back([&shared, t] {
            for (int i = 0; i < 2000; ++i) {
                CString mine = shared;
                CString again = mine;
                // At this point again, mine and shared may all use the same characters while other
                // threads copy and release them too. The write must detach again alone, which the
                // next two checks confirm.
                again.SetAt(0, char('a' + t));
                ASSERT_EQ(again[0], 'a' + t);
                ASSERT_EQ(mine, shared);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_STREQ(shared, "the text every thread copies and changes");
}

TEST(CRect, MeasuresItself) {
    // The arguments are left, top, right and bottom: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_FALSE(r.IsRectEmpty());
    EXPECT_TRUE(CRect().IsRectNull());
}

} // namespace

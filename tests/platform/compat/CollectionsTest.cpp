/*
 * Drives the array, list and map templates and their typed wrappers through growth, removal,
 * iteration and misuse. Two helpers, both called contents, copy a collection into a standard
 * vector so that a whole state is compared at once, and refused turns the framework's thrown
 * exception into a boolean. The steps within a test build on each other: sizes and positions
 * expected late follow from the edits before them.
 */
#include "platform/framework/Collections.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Whether the call throws the framework's invalid-argument exception, which it then frees.
template <class F> bool refused(F f) {
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// The element type is taken from operator[] of a non-const array, with reference and const
// removed, so that one template serves CArray and CStringArray alike.
template <class Array>
std::vector<typename std::remove_cvref_t<decltype(std::declval<Array&>()[0])>>
contents(const Array& a) {
    std::vector<typename std::remove_cvref_t<decltype(std::declval<Array&>()[0])>> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        out.push_back(a[i]);
    return out;
}

// GetNext returns the element at pos and moves pos on, to null after the tail, which ends the
// loop.
std::vector<std::string> contents(const CStringList& list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos).str());
    return out;
}

TEST(CArray, GrowsInsertsRemovesAndRefusesIndexesOutside) {
    CArray<int, int> a;
    EXPECT_TRUE(a.IsEmpty());
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(a.Add(i), i);
    EXPECT_EQ(a.GetSize(), 1000);
    EXPECT_EQ(a.GetUpperBound(), 999);
    // Takes out 10 to 989, so the 20 left are 0 to 9 and 990 to 999.
    a.RemoveAt(10, 980);
    EXPECT_EQ(a.GetSize(), 20);
    EXPECT_EQ(a[10], 990);
    // Two copies of -1 go in front and the old first element, 0, moves to index 2.
    a.InsertAt(0, -1, 2);
    EXPECT_EQ((contents(a).front()), -1);
    EXPECT_EQ(a[2], 0);
    a.SetAtGrow(30, 7); // grows, the new elements zero
    EXPECT_EQ(a.GetSize(), 31);
    EXPECT_EQ(a[25], 0);
    EXPECT_EQ(a[30], 7);
    a.SetSize(3, 16);
    EXPECT_EQ(contents(a), (std::vector<int>{-1, -1, 0}));
    a.InsertAt(5, 9); // past the end: grows to the index first
    EXPECT_EQ(contents(a), (std::vector<int>{-1, -1, 0, 0, 0, 9}));
    a.InsertAt(0, a[5]); // an element of the array itself
    EXPECT_EQ(a[0], 9);

    CArray<int, int> other;
    other.Copy(a);
    // Append answers the index of the first element added, which is the old size: six elements
    // plus the one just inserted make 7.
    EXPECT_EQ(other.Append(a), 7);
    EXPECT_EQ(other.GetSize(), 14);
    other.Append(other);
    EXPECT_EQ(other.GetSize(), 28);

    // -1 and GetSize() are the nearest indexes outside on either side.
    for (INT_PTR bad : {INT_PTR(-1), a.GetSize()}) {
        EXPECT_TRUE(refused([&] { a.GetAt(bad); })) << bad;
        EXPECT_TRUE(refused([&] { a.SetAt(bad, 1); })) << bad;
    }
    // The start 5 is inside the seven elements; the range 5 to 14 is not.
    EXPECT_TRUE(refused([&] { a.RemoveAt(5, 10); }));
    EXPECT_TRUE(refused([&] { a.ElementAt(100); }));
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(CStringArray, HoldsStringsByValue) {
    CStringArray a;
    CString text("one");
    a.Add(text);
    a.Add("two");
    text = "changed";
    a.InsertAt(1, "between");
    EXPECT_EQ(contents(a), (std::vector<CString>{"one", "between", "two"}));
    a[0] += "!";
    EXPECT_EQ(a.GetAt(0), "one!");
}

class Item : public CObject {
public:
    explicit Item(int v) : value(v) {}
    int value;
};

TEST(CTypedPtrArray, AnswersItsOwnElementType) {
    CTypedPtrArray<CObArray, Item*> items;
    Item a(1), b(2);
    items.Add(&a);
    items.Add(&b);
    EXPECT_EQ(items[1]->value, 2);
    items[0] = &b;
    EXPECT_EQ(items.GetAt(0), &b);
    CTypedPtrArray<CPtrArray, int*> ints;
    int n = 5;
    // Growing an empty array to index 2 fills 0 and 1 with null.
    ints.SetAtGrow(2, &n);
    EXPECT_EQ(ints.GetSize(), 3);
    EXPECT_EQ(ints[0], nullptr);
    EXPECT_EQ(*ints[2], 5);
}

TEST(CList, WalksBothWaysAndEditsAroundPositions) {
    CStringList list;
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    POSITION b = list.AddTail("b");
    list.AddTail("d");
    list.AddHead("a");
    list.InsertAfter(b, "c");
    EXPECT_EQ(contents(list), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list.GetCount(), 4);

    std::vector<std::string> backwards;
    for (POSITION pos = list.GetTailPosition(); pos;)
        backwards.push_back(list.GetPrev(pos).str());
    EXPECT_EQ(backwards, (std::vector<std::string>{"d", "c", "b", "a"}));

    POSITION c = list.Find("c");
    ASSERT_NE(c, nullptr);
    // The search starts after the given position, so the only "c" is not found again.
    EXPECT_EQ(list.Find("c", c), nullptr);
    EXPECT_EQ(list.FindIndex(3), list.GetTailPosition());
    EXPECT_EQ(list.FindIndex(4), nullptr);
    list.SetAt(c, "C");
    list.RemoveAt(b);
    list.InsertBefore(list.GetHeadPosition(), "start");
    EXPECT_EQ(contents(list), (std::vector<std::string>{"start", "a", "C", "d"}));
    EXPECT_EQ(list.RemoveHead(), "start");
    EXPECT_EQ(list.RemoveTail(), "d");
    list.AddTail(&list); // a list appended to itself doubles once
    EXPECT_EQ(contents(list), (std::vector<std::string>{"a", "C", "a", "C"}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(refused([&] { list.RemoveHead(); }));
    POSITION none = nullptr;
    EXPECT_TRUE(refused([&] { list.GetNext(none); }));
}

TEST(CTypedPtrList, AnswersItsOwnElementType) {
    CTypedPtrList<CObList, Item*> items;
    Item a(1), b(2);
    items.AddTail(&a);
    items.AddHead(&b);
    int sum = 0;
    // Appends a digit per element, which makes the order visible: b then a gives 2, then 2 * 10 +
    // 1 = 21.
    for (POSITION pos = items.GetHeadPosition(); pos;)
        sum = sum * 10 + items.GetNext(pos)->value;
    EXPECT_EQ(sum, 21);
}

TEST(CMap, LooksUpGrowsRemovesAndVisitsEveryPair) {
    CMap<int, int, CString, const CString&> map;
    // operator[] adds a missing key with an empty value, which Format then fills in place.
    for (int i = 0; i < 5000; ++i)
        map[i].Format("v%d", i);
    EXPECT_EQ(map.GetCount(), 5000);
    EXPECT_GT(map.GetHashTableSize(), 1000u); // the table grew with the map
    CString value;
    EXPECT_TRUE(map.Lookup(4321, value));
    EXPECT_EQ(value, "v4321");
    EXPECT_FALSE(map.Lookup(5000, value));
    for (int i = 0; i < 5000; i += 2)
        EXPECT_TRUE(map.RemoveKey(i));
    EXPECT_FALSE(map.RemoveKey(0));
    // Replaces the value of a key already there, so the count stays at the 2500 odd keys.
    map.SetAt(1, "one");

    std::map<int, std::string> seen;
    POSITION pos = map.GetStartPosition();
    while (pos) {
        int key = 0;
        map.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(seen.emplace(key, value.str()).second) << "visited twice: " << key;
    }
    EXPECT_EQ(seen.size(), 2500u);
    EXPECT_EQ(seen[1], "one");
    EXPECT_EQ(seen[4999], "v4999");
    map.RemoveAll();
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(CMapStringToString, KeysAreTexts) {
    CMapStringToString map;
    // The table size has to be chosen while the map is still empty.
    map.InitHashTable(7);
    char key[8] = "alpha";
    map.SetAt(key, "1");
    key[0] = 'A'; // the map kept its own copy of the key
    map[CString("beta")] = "2";
    CString value;
    EXPECT_TRUE(map.Lookup("alpha", value));
    EXPECT_EQ(value, "1");
    EXPECT_FALSE(map.Lookup("Alpha", value));
    EXPECT_TRUE(map.Lookup("beta", value));
    EXPECT_EQ(value, "2");

    CTypedPtrMap<CMapStringToPtr, CString, Item*> items;
    Item a(7);
    items.SetAt("a", &a);
    Item* found = nullptr;
    EXPECT_TRUE(items.Lookup("a", found));
    EXPECT_EQ(found, &a);
    POSITION pos = items.GetStartPosition();
    CString name;
    items.GetNextAssoc(pos, name, found);
    EXPECT_EQ(name, "a");
    EXPECT_EQ(pos, nullptr);
}

} // namespace

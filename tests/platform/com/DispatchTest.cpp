// The dispatch engine of command targets, through a two-level test class: identifiers from
// table position and inheritance level, names in any case, the checks Invoke makes before it
// calls a handler, interface maps and reference counts.
#include "platform/com/Com.h"
#include "platform/framework/CCmdTarget.h"

#include "tests/support/PlatformTest.h"

#include <stdexcept>
#include <vector>

namespace afx::test {
namespace {

// {6A1F0C3E-2B7D-4E59-9C11-0D5A7E3B2F01}
const IID IID_IBaseAuto = {
    0x6a1f0c3e, 0x2b7d, 0x4e59, {0x9c, 0x11, 0x0d, 0x5a, 0x7e, 0x3b, 0x2f, 0x01}};
// {6A1F0C3E-2B7D-4E59-9C11-0D5A7E3B2F02}
const IID IID_IDerivedAuto = {
    0x6a1f0c3e, 0x2b7d, 0x4e59, {0x9c, 0x11, 0x0d, 0x5a, 0x7e, 0x3b, 0x2f, 0x02}};

// Base level of the test class. Each of its handlers leaves a mark in calls, so a test sees which
// of them ran and with what arguments, or that none did.
class BaseAuto : public CCmdTarget {
public:
    // deleted may be null, and then the destruction goes unrecorded; otherwise the vector must
    // outlive the object, whose destructor writes the tag to it.
    BaseAuto(std::vector<int>* deleted, int tag) : deleted_(deleted), tag_(tag) {
        EnableAutomation();
    }
    ~BaseAuto() override {
        if (deleted_)
            deleted_->push_back(tag_);
    }
    std::vector<long> calls;

protected:
    long dispCount() {
        calls.push_back(-1);
        return 42;
    }
    // Packs both arguments into one number so that swapped ones show: Add(5, 3) records 503, while
    // (3, 5) would record 305.
    void dispAdd(long a, short b) { calls.push_back(a * 100 + b); }
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

private:
    std::vector<int>* deleted_;
    int tag_;
};

// Positions count from 1 in the order of the entries, so Add is 2 here. Seen from DerivedAuto
// these entries are one level up and the level goes in the high word: MAKELONG(2, 1).
BEGIN_DISPATCH_MAP(BaseAuto, CCmdTarget)
DISP_FUNCTION(BaseAuto, "Count", dispCount, VT_I4, VTS_NONE)
DISP_FUNCTION(BaseAuto, "Add", dispAdd, VT_EMPTY, VTS_I4 VTS_I2)
DISP_FUNCTION(BaseAuto, "Shadowed", dispCount, VT_I4, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(BaseAuto, CCmdTarget)
INTERFACE_PART(BaseAuto, IID_IBaseAuto, Dispatch)
END_INTERFACE_MAP()

class DerivedAuto : public BaseAuto {
public:
    explicit DerivedAuto(std::vector<int>* deleted = nullptr, int tag = 0)
        : BaseAuto(deleted, tag) {}
    // Borrowed pointer: FALSE adds no reference, so the caller must not release it.
    IDispatch* self() { return GetIDispatch(FALSE); }

protected:
    // TRUE adds a reference, which passes with the returned pointer to whoever receives the result
    // of the call.
    IDispatch* dispSelf() { return GetIDispatch(TRUE); }
    double dispHalf(double x) { return x / 2; }
    BOOL dispNot(BOOL b) { return !b; }
    long dispShadow() { return 7; }
    long dispLength(BSTR s) { return long(SysStringLen(s)); }
    BSTR dispName() { return SysAllocString(L"derived"); }
    long dispThrow() { throw std::runtime_error("refused"); }
    long dispSame(IDispatch* p) { return p == self(); }
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

// The tests use these positions as literal identifiers, from Self as 1 to Same as 9. Fixed answers
// to 0x500 but still takes up position 8, so Same is 9. An entry put in or moved shifts the ones
// after it, and the numbers in the tests with them; append new ones at the end.
BEGIN_DISPATCH_MAP(DerivedAuto, BaseAuto)
DISP_FUNCTION(DerivedAuto, "Self", dispSelf, VT_DISPATCH, VTS_NONE)
DISP_FUNCTION(DerivedAuto, "Half", dispHalf, VT_R8, VTS_R8)
DISP_FUNCTION(DerivedAuto, "Not", dispNot, VT_BOOL, VTS_BOOL)
DISP_FUNCTION(DerivedAuto, "SHADOWED", dispShadow, VT_I4, VTS_NONE)
DISP_FUNCTION(DerivedAuto, "Length", dispLength, VT_I4, VTS_BSTR)
DISP_FUNCTION(DerivedAuto, "Name", dispName, VT_BSTR, VTS_NONE)
DISP_FUNCTION(DerivedAuto, "Throw", dispThrow, VT_I4, VTS_NONE)
DISP_FUNCTION_ID(DerivedAuto, "Fixed", 0x500, dispShadow, VT_I4, VTS_NONE)
DISP_FUNCTION(DerivedAuto, "Same", dispSame, VT_I4, VTS_DISPATCH)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(DerivedAuto, BaseAuto)
INTERFACE_PART(DerivedAuto, IID_IDerivedAuto, Dispatch)
END_INTERFACE_MAP()

class DispatchTest : public PlatformTest {
protected:
    // Returns the identifier left by the lookup. The start value 12345 matches no expected
    // identifier, so a lookup that leaves id untouched shows up, on failure too, where
    // DISPID_UNKNOWN must be written.
    DISPID idOf(IDispatch* d, const wchar_t* name, HRESULT expect = S_OK) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 12345;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), expect) << name;
        return id;
    }
    // Calls a method with positional arguments only, given in DISPPARAMS order, the last parameter
    // first. The vector copies the VARIANT structures but not the strings or interfaces they point
    // to, which stay the caller's to free.
    HRESULT call(IDispatch* d, DISPID id, std::vector<VARIANT> argsLastFirst, VARIANT* result,
                 UINT* argErr = nullptr, EXCEPINFO* info = nullptr) {
        DISPPARAMS params{argsLastFirst.data(), nullptr, UINT(argsLastFirst.size()), 0};
        return d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, info, argErr);
    }
    static VARIANT i4(long v) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I4;
        x.lVal = LONG(v);
        return x;
    }
    static VARIANT i2(short v) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I2;
        x.iVal = v;
        return x;
    }
};

TEST_F(DispatchTest, IdentifiersComeFromPositionAndLevelAndNamesIgnoreCase) {
    // The object can live on the stack because self() adds no reference and nothing here releases
    // the initial one, so the count never reaches the zero that deletes.
    DerivedAuto obj;
    IDispatch* d = obj.self();
    struct Case {
        const wchar_t* name;
        DISPID id;
    } cases[] = {
        {L"Self", 1},
        {L"half", 2},
        {L"NOT", 3},
        {L"shadowed", 4}, // the derived entry hides the base one of the same name
        {L"Fixed", 0x500},
        {L"count", MAKELONG(1, 1)},
        {L"aDD", MAKELONG(2, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idOf(d, c.name), c.id) << c.name;
    EXPECT_EQ(idOf(d, L"Missing", DISP_E_UNKNOWNNAME), DISPID_UNKNOWN);
    EXPECT_EQ(idOf(d, L"", DISP_E_UNKNOWNNAME), DISPID_UNKNOWN);

    // The base's own table is level 0 for an object of the base class.
    BaseAuto base(nullptr, 0);
    EXPECT_EQ(idOf(base.GetIDispatch(FALSE), L"Count"), 1);
    EXPECT_EQ(idOf(base.GetIDispatch(FALSE), L"Half", DISP_E_UNKNOWNNAME), DISPID_UNKNOWN);

    // Names after the first stand for parameters of the method. The maps hold no parameter names,
    // so the second is unknown and the call fails as a whole, yet the first identifier is still
    // filled in.
    LPOLESTR two[] = {const_cast<LPOLESTR>(L"Add"), const_cast<LPOLESTR>(L"a")};
    DISPID ids[2];
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, two, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], MAKELONG(2, 1));
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(d->GetIDsOfNames(IID_IDispatch, two, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, nullptr, 1, 0, ids), E_POINTER);
}

TEST_F(DispatchTest, InvokeCallsHandlersWithTheirArgumentsInOrder) {
    DerivedAuto obj;
    IDispatch* d = obj.self();
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(call(d, MAKELONG(1, 1), {}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_I4);
    EXPECT_EQ(r.lVal, 42);

    // Arguments arrive last first: Add(5, 3).
    ASSERT_EQ(call(d, MAKELONG(2, 1), {i2(3), i4(5)}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_EMPTY);
    ASSERT_EQ(call(d, MAKELONG(2, 1), {i2(4), i2(6)}, nullptr), S_OK); // I2 widens to I4
    // -1 from Count, then 5 * 100 + 3 and 6 * 100 + 4; the last pair was passed as {4, 6}.
    EXPECT_EQ(obj.calls, (std::vector<long>{-1, 503, 604}));

    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = 5;
    ASSERT_EQ(call(d, 2, {x}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_R8);
    EXPECT_DOUBLE_EQ(r.dblVal, 2.5);

    // The handler works on BOOL 0 and 1, the VARIANT on VARIANT_FALSE 0 and VARIANT_TRUE -1, so
    // the result 1 of !b has to be converted and not copied.
    x.vt = VT_BOOL;
    x.boolVal = VARIANT_FALSE;
    ASSERT_EQ(call(d, 3, {x}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_BOOL);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);

    EXPECT_EQ(call(d, 4, {}, &r), S_OK);
    EXPECT_EQ(r.lVal, 7);

    x.vt = VT_BSTR;
    x.bstrVal = SysAllocString(L"four");
    ASSERT_EQ(call(d, 5, {x}, &r), S_OK);
    EXPECT_EQ(r.lVal, 4);
    // The argument string remains the caller's after the call, as the result string below does, so
    // both are cleared here in the test.
    VariantClear(&x);

    ASSERT_EQ(call(d, 6, {}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(r.bstrVal), L"derived");
    VariantClear(&r);

    // A property get reaches a method too; a put does not.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(d->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
    EXPECT_EQ(d->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, &r, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST_F(DispatchTest, InvokeRefusesWrongCallsWithoutCallingTheHandler) {
    DerivedAuto obj;
    IDispatch* d = obj.self();
    VARIANT r;
    VariantInit(&r);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = nullptr;
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    VARIANT r8;
    VariantInit(&r8);
    r8.vt = VT_R8;
    r8.dblVal = 1;

    // argErr is an index into the argument array as passed, last first: in {i2(1), r8} the faulty
    // double is the method's first parameter but has index 1. Where no argument is at fault the
    // field is an unused 0.
    struct Case {
        const char* what;
        DISPID id;
        std::vector<VARIANT> args;
        HRESULT expect;
        UINT argErr;
    } cases[] = {
        {"unknown id", 99, {}, DISP_E_MEMBERNOTFOUND, 0},
        {"level with no such position", MAKELONG(9, 1), {}, DISP_E_MEMBERNOTFOUND, 0},
        {"too few", MAKELONG(2, 1), {i4(1)}, DISP_E_BADPARAMCOUNT, 0},
        {"too many", MAKELONG(1, 1), {i4(1)}, DISP_E_BADPARAMCOUNT, 0},
        {"string for I2 (last arg)", MAKELONG(2, 1), {text, i4(1)}, DISP_E_TYPEMISMATCH, 0},
        {"double for I4 (first arg)", MAKELONG(2, 1), {i2(1), r8}, DISP_E_TYPEMISMATCH, 1},
        {"I4 does not narrow to I2", MAKELONG(2, 1), {i4(70000), i4(1)}, DISP_E_TYPEMISMATCH, 0},
        {"omitted argument", MAKELONG(2, 1), {i2(1), missing}, DISP_E_PARAMNOTOPTIONAL, 1},
        {"I4 for BSTR", 5, {i4(1)}, DISP_E_TYPEMISMATCH, 0},
    };
    for (Case& c : cases) {
        // Starts at 77 so that an expected index of 0 has to be written by the call.
        UINT argErr = 77;
        EXPECT_EQ(call(d, c.id, c.args, &r, &argErr), c.expect) << c.what;
        if (c.expect == DISP_E_TYPEMISMATCH || c.expect == DISP_E_PARAMNOTOPTIONAL) {
            EXPECT_EQ(argErr, c.argErr) << c.what;
        }
    }
    EXPECT_TRUE(obj.calls.empty());

    EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, &r, nullptr, nullptr),
              E_INVALIDARG);
    DISPID named = 0;
    VARIANT one = i4(1);
    DISPPARAMS withNames{&one, &named, 1, 1};
    EXPECT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &withNames, &r, nullptr, nullptr),
              DISP_E_NONAMEDARGS);

    // The exception's what() becomes the description, and the caller owns that string and has to
    // free it.
    EXCEPINFO info{};
    EXPECT_EQ(call(d, 7, {}, &r, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    ASSERT_NE(info.bstrDescription, nullptr);
    EXPECT_EQ(std::wstring(info.bstrDescription), L"refused");
    SysFreeString(info.bstrDescription);
}

TEST_F(DispatchTest, InterfacesCarryOneReferenceEachAndTheLastReleaseDeletes) {
    std::vector<int> deleted;
    // On the heap, since the last Release deletes the object. It starts with one reference, which
    // the test holds and gives up at the end.
    auto* obj = new DerivedAuto(&deleted, 1);
    EXPECT_EQ(obj->m_dwRef, 1);
    IDispatch* d = obj->self();

    struct Case {
        const IID* iid;
        bool answered;
    } cases[] = {{&IID_IUnknown, true},
                 {&IID_IDispatch, true},
                 {&IID_IDerivedAuto, true},
                 {&IID_IBaseAuto, true},
                 {&IID_ITypeInfo, false}};
    for (const Case& c : cases) {
        // A non-null start value shows that a refused query sets the pointer to null.
        void* p = reinterpret_cast<void*>(1);
        HRESULT hr = d->QueryInterface(*c.iid, &p);
        if (c.answered) {
            ASSERT_EQ(hr, S_OK);
            EXPECT_EQ(p, static_cast<void*>(d));
            EXPECT_EQ(obj->m_dwRef, 2);
            EXPECT_EQ(static_cast<IUnknown*>(p)->Release(), 1u);
        } else {
            EXPECT_EQ(hr, E_NOINTERFACE);
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(obj->m_dwRef, 1);
        }
    }
    EXPECT_EQ(d->QueryInterface(IID_IDispatch, nullptr), E_POINTER);

    // A method answering an interface adds the caller's reference; comparing adds none.
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(call(d, 1, {}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    EXPECT_EQ(r.pdispVal, d);
    EXPECT_EQ(obj->m_dwRef, 2);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_DISPATCH;
    // Borrowed without AddRef, so arg must not be passed to VariantClear, which would release a
    // reference it does not hold.
    arg.pdispVal = d;
    VARIANT same;
    VariantInit(&same);
    ASSERT_EQ(call(d, 9, {arg}, &same), S_OK);
    EXPECT_EQ(same.lVal, 1);
    EXPECT_EQ(obj->m_dwRef, 2);
    ASSERT_EQ(call(d, 1, {}, nullptr), S_OK); // an unwanted result is released
    EXPECT_EQ(obj->m_dwRef, 2);
    VariantClear(&r);
    EXPECT_EQ(obj->m_dwRef, 1);

    EXPECT_EQ(CCmdTarget::FromIDispatch(d), obj);
    EXPECT_TRUE(deleted.empty());
    // Gives up the reference from construction; obj and d are dangling from here, and only the
    // vector outside the object can be examined.
    EXPECT_EQ(d->Release(), 0u);
    EXPECT_EQ(deleted, std::vector<int>{1});
}

TEST_F(DispatchTest, TypeInformationDefaultsToNone) {
    DerivedAuto obj;
    IDispatch* d = obj.self();
    UINT count = 9;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // The start values of 1 prove that the failing calls null their out pointers.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_TRUE(FAILED(d->GetTypeInfo(0, 0, &info)));
    EXPECT_EQ(info, nullptr);
    LPTYPELIB lib = reinterpret_cast<LPTYPELIB>(1);
    EXPECT_TRUE(FAILED(obj.GetTypeLib(0, &lib)));
    EXPECT_EQ(lib, nullptr);
    IID iid;
    EXPECT_FALSE(obj.GetDispatchIID(&iid));
    EXPECT_EQ(obj.GetTypeLibCache(), nullptr);
    EXPECT_EQ(CCmdTarget::FromIDispatch(nullptr), nullptr);
}

} // namespace
} // namespace afx::test

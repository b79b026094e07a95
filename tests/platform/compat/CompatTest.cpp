// Compiled as ported code is: through the compatibility headers, with the unsuffixed Win32
// names and the diagnostic macros of a debug build.
#include <afxmt.h>
#include <afxtempl.h>
#include <afxwin.h>
#include <tchar.h>

#include "tests/support/PlatformTest.h"

#include <string>
#include <thread>
#include <vector>

namespace {

class Compat : public afx::test::PlatformTest {};

// Collects the debug-output stream for the life of the object.
class DebugCapture {
public:
    // The listener captures this, so the object must stay where it is: hence no copying, and
    // removal in the destructor before text_ goes away.
    DebugCapture()
        : id_(afx::platform::addDebugOutputListener(
              [this](std::string_view text) { text_ += std::string(text); })) {}
    ~DebugCapture() { afx::platform::removeDebugOutputListener(id_); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    const std::string& text() const { return text_; }

private:
    // Declared before id_ so that the text exists when id_'s initialiser registers the listener.
    std::string text_;
    int id_;
};

// Answers WM_USER + 1 with an odd number computed from wParam, 20 giving 41 and 1 giving 3, which
// the default procedure would not return; that proves the message reached this procedure.
LRESULT CALLBACK echoProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 1)
        return LRESULT(wParam * 2 + 1);
    return DefWindowProc(hWnd, message, wParam, lParam);
}

TEST_F(Compat, UnsuffixedNamesReachTheirAnsiForms) {
    WNDCLASS wc{};
    wc.lpfnWndProc = echoProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = _T("CompatEcho");
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND hWnd = CreateWindowEx(0, _T("CompatEcho"), _T("first"), WS_OVERLAPPEDWINDOW, 0, 0, 100,
                               100, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(SendMessage(hWnd, WM_USER + 1, 20, 0), 41);
    SetWindowText(hWnd, _T("second"));
    TCHAR title[32];
    EXPECT_EQ(GetWindowText(hWnd, title, _countof(title)), 6);
    EXPECT_STREQ(title, _T("second"));
    EXPECT_EQ(GetWindowTextLength(hWnd), 6);
    EXPECT_EQ(FindWindow(_T("CompatEcho"), nullptr), hWnd);
    // Posted, not sent: it waits in the queue until PeekMessage takes it out, and DispatchMessage
    // hands it to echoProc, which passes it on to DefWindowProc.
    EXPECT_TRUE(PostMessage(hWnd, WM_USER + 2, 0, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, hWnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 2));
    DispatchMessage(&msg);

    // The framework's members of the same names answer through their A twins.
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    EXPECT_EQ(pWnd->SendMessage(WM_USER + 1, 1), 3);
    pWnd->SetWindowText(_T("third"));
    CString text;
    pWnd->GetWindowText(text);
    EXPECT_EQ(text, "third");
    {
        // Drawing members of mapped names, through their twins.
        CClientDC dc(pWnd);
        EXPECT_TRUE(dc.TextOut(0, 0, _T("hi"), 2));
        TEXTMETRIC tm{};
        EXPECT_TRUE(dc.GetTextMetrics(&tm));
        EXPECT_GT(tm.tmHeight, 0);
        CFont font;
        // Point sizes are in tenths, so 100 asks for 10 points.
        ASSERT_TRUE(font.CreatePointFont(100, _T("Sans")));
        LOGFONT lf{};
        EXPECT_EQ(font.GetObject(sizeof lf, &lf), int(sizeof lf));
        CFont copy;
        EXPECT_TRUE(copy.CreateFontIndirect(&lf));
    }
    // The window goes first, since a class with windows still open cannot be unregistered.
    EXPECT_TRUE(DestroyWindow(hWnd));
    EXPECT_TRUE(UnregisterClass(_T("CompatEcho"), wc.hInstance));
    // The window was not created through a CWnd, so FromHandle made a temporary object for it;
    // this frees it, and pWnd is not valid afterwards.
    CWnd::DeleteTempMap();
}

TEST_F(Compat, WindowsWithoutAClassNameGetTheFrameworksDefaultClass) {
    LPCTSTR first = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
    ASSERT_NE(first, nullptr);
    // Compares pointers, not texts: the same style and cursor must answer the very name stored by
    // the first call, which later calls must leave unchanged.
    EXPECT_EQ(AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW)), first);
    LPCTSTR other = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    ASSERT_NE(other, nullptr);
    EXPECT_STRNE(other, first);
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), other, &wc));
    EXPECT_EQ(wc.lpfnWndProc, AfxGetAfxWndProc());

    CWnd wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, nullptr, _T("plain"), WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr));
    TCHAR name[64];
    ASSERT_GT(GetClassName(wnd.m_hWnd, name, _countof(name)), 0);
    // With a null class name CreateEx picks the class of double clicks and the arrow cursor, the
    // same registration as the first one above.
    EXPECT_STREQ(name, first);
    CWnd child;
    EXPECT_TRUE(child.Create(nullptr, _T("child"), WS_CHILD, CRect(0, 0, 10, 10), &wnd, 7));
    EXPECT_EQ(child.GetParent(), &wnd);
    EXPECT_EQ(child.GetDlgCtrlID(), 7);

    // EmptyClipboard works only on an open clipboard, so the order open, empty, close matters; it
    // is closed while its window still exists.
    ASSERT_TRUE(wnd.OpenClipboard());
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), wnd.m_hWnd);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(wnd.DestroyWindow());
}

TEST_F(Compat, ProfileAndFileNamesWorkOnRealFiles) {
    CString ini = CString(temp().path().c_str()) + "/compat.ini";
    EXPECT_TRUE(WritePrivateProfileString(_T("Window"), _T("Width"), _T("640"), ini));
    EXPECT_EQ(GetPrivateProfileInt(_T("Window"), _T("Width"), 0, ini), 640u);
    TCHAR value[16];
    EXPECT_EQ(GetPrivateProfileString(_T("Window"), _T("Missing"), _T("none"), value,
                                      _countof(value), ini),
              4u);
    EXPECT_STREQ(value, _T("none"));

    CString path = CString(temp().path().c_str()) + "/data.bin";
    HANDLE h =
        CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &written, nullptr));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_NE(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_EQ(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
    // Read straight after the failing call, before another one can replace the code.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    HANDLE mutex = CreateMutex(nullptr, FALSE, _T("compat-mutex"));
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(Compat, GenericTextNamesAreTheSingleByteRuntime) {
    TCHAR buf[64];
    _tcscpy(buf, _T("Hello"));
    _tcscat(buf, _T(" World"));
    EXPECT_EQ(_tcslen(buf), 11u);
    EXPECT_EQ(_tcscmp(buf, _T("Hello World")), 0);
    EXPECT_EQ(_tcsicmp(buf, _T("hello world")), 0);
    EXPECT_EQ(_tcsnicmp(buf, _T("HELLO there"), 5), 0);
    EXPECT_STREQ(_tcschr(buf, 'W'), _T("World"));
    EXPECT_STREQ(_tcsrchr(buf, 'o'), _T("orld"));
    EXPECT_STREQ(_tcsstr(buf, _T("lo W")), _T("lo World"));
    // sizeof serves as the character count because TCHAR is one byte here. strncpy fills the rest
    // of the buffer with nulls.
    _tcsncpy(buf, _T("xyz"), sizeof buf);
    EXPECT_STREQ(buf, _T("xyz"));
    EXPECT_EQ(_ttoi(_T("  42abc")), 42);
    EXPECT_EQ(_ttol(_T("-7")), -7L);
    EXPECT_STREQ(_itot(-255, buf, 10), _T("-255"));
    EXPECT_STREQ(_itot(255, buf, 16), _T("ff"));
    EXPECT_STREQ(_tcsupr(_tcscpy(buf, _T("MiXed"))), _T("MIXED"));
    EXPECT_STREQ(_tcslwr(buf), _T("mixed"));
    EXPECT_STREQ(_tcsrev(buf), _T("dexim"));
    EXPECT_EQ(_stprintf(buf, _T("%s=%d"), _T("n"), 5), 3);
    EXPECT_STREQ(buf, _T("n=5"));
    // The result is the length the whole text needs, 9, not the 3 characters that fit beside the
    // terminator in a limit of 4.
    EXPECT_EQ(_sntprintf(buf, 4, _T("%s"), _T("truncated")), 9);
    EXPECT_STREQ(buf, _T("tru")); // always terminated here
    EXPECT_EQ(_tcscpy_s(buf, _T("fits")), 0);
    char small[4];
    // Text that does not fit leaves an empty string, not a shortened one.
    EXPECT_EQ(strcpy_s(small, "too long"), ERANGE);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(sprintf_s(small, "%d", 12345), -1);
    EXPECT_EQ(lstrlen(_T("four")), 4);
    EXPECT_EQ(lstrcmpi(_T("ABC"), _T("abc")), 0);
    // The limit counts the terminator, so 4 leaves room for three characters.
    EXPECT_STREQ(lstrcpyn(buf, _T("abcdef"), 4), _T("abc"));
    EXPECT_EQ(wsprintf(buf, _T("%d-%s"), 7, _T("x")), 3);
    EXPECT_STREQ(buf, _T("7-x"));
    EXPECT_TRUE(_istdigit('4'));
    EXPECT_EQ(_totupper('q'), 'Q');
}

TEST_F(Compat, CStringArgumentsOfPrintfStyleCallsPassTheirCharacters) {
    CString name(_T("value"));
    TCHAR buf[64];
    // The CString goes through the variable arguments without a cast; the result counts five
    // letters and two brackets.
    EXPECT_EQ(_stprintf(buf, _T("[%s]"), name), 7);
    EXPECT_STREQ(buf, _T("[value]"));
    EXPECT_EQ(sprintf_s(buf, _T("%s!"), name), 6);
    EXPECT_STREQ(buf, _T("value!"));
    EXPECT_EQ(wsprintf(buf, _T("%s?"), name), 6);
    EXPECT_STREQ(buf, _T("value?"));
    DebugCapture capture;
    TRACE(_T("traced %s %d\n"), name, 3);
    TRACE0("plain\n");
    TRACE1("one %s\n", name);
    EXPECT_EQ(capture.text(), "traced value 3\nplain\none value\n");
}

TEST_F(Compat, AssertReportsFileAndLineAndVerifyEvaluates) {
    ASSERT_FALSE(IsDebuggerPresent()); // a debugger would stop the test at the failed ASSERT
    DebugCapture capture;
    int evaluated = 0;
    ASSERT(++evaluated == 1);
    EXPECT_EQ(capture.text(), "");
    // The failing ASSERT has to stay on the line right below this one, or the expected line number
    // no longer matches. A failed ASSERT only reports, so the test carries on.
    const int line = __LINE__ + 1;
    ASSERT(evaluated == 2);
    EXPECT_EQ(capture.text(),
              std::string(__FILE__) + "(" + std::to_string(line) + "): assertion failed\n");
    VERIFY(++evaluated == 2);
    EXPECT_EQ(evaluated, 2);
    CObject* none = nullptr;
    ASSERT_VALID(none);
    EXPECT_NE(capture.text().find("): assertion failed\n", capture.text().size() - 21),
              std::string::npos);
}

// Counts live objects and AssertValid calls in static members. Copying is deleted because a copy
// would be destroyed but not counted as made, taking alive below the truth.
class Counted : public CObject {
public:
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    void AssertValid() const override { ++checked; }
    static inline int alive = 0;
    static inline int checked = 0;
};

TEST_F(Compat, DebugNewAllocatesAndAssertValidAsksTheObject) {
    // DEBUG_NEW stands where new would, for a single object and for an array with initialisers,
    // and the memory is freed with plain delete and delete[].
    Counted* p = DEBUG_NEW Counted;
    EXPECT_EQ(Counted::alive, 1);
    ASSERT_VALID(p);
    EXPECT_EQ(Counted::checked, 1);
    delete p;
    EXPECT_EQ(Counted::alive, 0);
    int* numbers = DEBUG_NEW int[4]{1, 2, 3, 4};
    EXPECT_EQ(numbers[3], 4);
    delete[] numbers;
}

// Its live count shows whether a thrown exception object was freed: 1 while it is in flight or
// being handled, 0 once it is gone.
class CountedException : public CException {
public:
    CountedException() { ++alive; }
    ~CountedException() override { --alive; }
    CountedException(const CountedException&) = delete;
    CountedException& operator=(const CountedException&) = delete;
    static inline int alive = 0;
};

TEST_F(Compat, CatchBlocksOfTheClassicMacrosFreeTheirException) {
    int caught = 0;
    TRY {
        THROW(new CountedException);
    }
    CATCH(CountedException, e) {
        ++caught;
        e->Delete(); // left to the block, which frees it once
    }
    END_CATCH
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(CountedException::alive, 0);

    // Thrown on, it survives the inner block and is freed by the outer one.
    TRY{TRY{THROW(new CountedException);
}
CATCH_ALL(e) {
    // Passes on the same object, so the inner block must not free it; the outer one still counts
    // it as alive.
    THROW_LAST();
}
END_CATCH_ALL
} // namespace
// The brace just above closes the outer TRY, and the test goes on: this clause handles what the
// inner block threw on.
CATCH(CException, e) {
    EXPECT_EQ(CountedException::alive, 1);
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
}
END_CATCH
EXPECT_EQ(CountedException::alive, 0);

// The framework's own throws reach CATCH too.
int result = CFileException::none;
TRY {
    CFile missing(CString(temp().path().c_str()) + "/missing", CFile::modeRead);
}
// The cause is copied out because e is freed when the block ends.
CATCH(CFileException, e) {
    result = e->m_cause;
}
END_CATCH
EXPECT_EQ(result, CFileException::fileNotFound);
}

TEST_F(Compat, SingleLocksSerialiseThreadsOnACriticalSection) {
    CCriticalSection section;
    long count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // Each round takes the lock and the destructor lets it go. Reading, yielding and
                // then writing back would lose counts without it: two threads that both read 7
                // would both write 8.
                CSingleLock lock(&section, TRUE);
                long seen = count;
                std::this_thread::yield();
                count = seen + 1;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(count, 2000);

    // Without the second argument the lock starts out open and has to be taken by Lock; Unlock
    // succeeds once per lock taken.
    CSingleLock held(&section);
    EXPECT_FALSE(held.IsLocked());
    EXPECT_TRUE(held.Lock());
    EXPECT_TRUE(held.IsLocked());
    EXPECT_TRUE(held.Unlock());
    EXPECT_FALSE(held.IsLocked());
    EXPECT_FALSE(held.Unlock());
    // With no object to lock even TRUE acquires nothing.
    CSingleLock none(nullptr, TRUE);
    EXPECT_FALSE(none.IsLocked());
}

TEST_F(Compat, StandardIdentifiersHaveTheirUsualValues) {
    // The expected values are literal numbers, so that a changed definition of a constant is
    // caught here.
    struct Case {
        UINT got;
        UINT want;
    } cases[] = {
        {ID_FILE_NEW, 0xE100},        {ID_FILE_OPEN, 0xE101},      {ID_FILE_CLOSE, 0xE102},
        {ID_FILE_SAVE, 0xE103},       {ID_FILE_SAVE_AS, 0xE104},   {ID_FILE_PRINT, 0xE107},
        {ID_EDIT_CLEAR, 0xE120},      {ID_EDIT_COPY, 0xE122},      {ID_EDIT_CUT, 0xE123},
        {ID_EDIT_FIND, 0xE124},       {ID_EDIT_PASTE, 0xE125},     {ID_EDIT_REPLACE, 0xE129},
        {ID_EDIT_SELECT_ALL, 0xE12A}, {ID_EDIT_UNDO, 0xE12B},      {ID_APP_ABOUT, 0xE140},
        {ID_APP_EXIT, 0xE141},        {ID_HELP, 0xE146},           {ID_VIEW_TOOLBAR, 0xE800},
        {ID_VIEW_STATUS_BAR, 0xE801}, {ID_INDICATOR_CAPS, 0xE701}, {ID_INDICATOR_NUM, 0xE702},
        {ID_INDICATOR_SCRL, 0xE703},  {AFX_IDS_APP_TITLE, 0xE000}, {ID_SEPARATOR, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

} // namespace

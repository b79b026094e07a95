/*
 * Paints the demo's views, describes each as text and handles the notes view's commands. The views
 * draw into the frame's client area: a change ends in RefreshView, which updates the frame's title
 * and invalidates its window, and the painting that follows comes back through Draw. CounterView
 * is also driven from outside, by Update when the model changes. NotesView keeps an unsaved flag
 * that its commands set and clear, and that decides whether it may be left, whether Save is
 * enabled and what its heading says.
 */
#include "examples/demo/DemoViews.h"

#include "clipboard/AFXGlobalClipboard.h"
#include "diag/AFXTrace.h"
#include "examples/demo/DemoApp.h"
#include "examples/demo/DemoFrame.h"
#include "examples/demo/DemoIds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Ink is for body text, the accent for headings and the big counter value, and the quiet grey for
// the table of primes.
constexpr COLORREF kInk = RGB(32, 32, 40);
constexpr COLORREF kAccent = RGB(40, 90, 160);
constexpr COLORREF kQuiet = RGB(110, 110, 120);

// The view's name as a heading over a rule; answers where the content starts.
int drawHeading(CDC* pDC, const CRect& rect, const std::string& name) {
    CFont font;
    // The size is in tenths of a point, so 160 is 16 points.
    font.CreatePointFont(160, "Segoe UI");
    CFont* old = pDC->SelectObject(&font);
    // The mode is left transparent on return, and the Draw methods rely on it for the text they
    // put below the heading.
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(kAccent);
    pDC->TextOut(rect.left + 16, rect.top + 12, name.c_str(), int(name.size()));
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    // The old font goes back before the local one is destroyed, since a font must not be deleted
    // while a device context has it selected. The Draw methods do the same.
    pDC->SelectObject(old);
    // With rect.top at 0 and a text height of 28, the rule lies at 46 and the content starts at
    // 60.
    int rule = rect.top + 12 + tm.tmHeight + 6;
    pDC->FillSolidRect(rect.left + 16, rule, rect.Width() - 32, 2, kAccent);
    return rule + 14;
}

bool isPrime(long n) {
    if (n < 2)
        return false;
    // Divisors up to the square root are enough, as a larger one would have a smaller partner. For
    // 25 the loop still tries 5, because 5 * 5 <= 25, and finds it.
    for (long d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}
} // namespace

DemoView::DemoView(CWnd* pParent, AFXSubject* pSubject, std::string name)
    : AFXView(pParent, pSubject), m_strName(std::move(name)) {}

// Makes the same view for another frame: the name comes from the source, the parent from the
// caller.
DemoView::DemoView(const DemoView& source, CWnd* pNewParent)
    : AFXView(source, pNewParent), m_strName(source.m_strName) {}

// The rectangle is not needed, because the view has no window to place; showing it means having
// the frame repaint.
BOOL DemoView::ShowView(CRect) {
    RefreshView();
    return TRUE;
}

void DemoView::RefreshView() {
    // A parent that is not a DemoFrame is passed over. The title can be updated before the frame
    // has a window, but invalidating needs one, hence the check of the handle.
    if (auto* frame = dynamic_cast<DemoFrame*>(m_pParent)) {
        frame->UpdateFrameTitle();
        if (frame->m_hWnd)
            frame->Invalidate();
    }
}

void DemoView::Draw(CDC* pDC, const CRect& rect) const {
    int top = drawHeading(pDC, rect, m_strName);
    CFont body;
    body.CreatePointFont(100, "Segoe UI");
    CFont* old = pDC->SelectObject(&body);
    CRect text(rect.left + 16, top, rect.right - 16, rect.bottom - 16);
    pDC->SetTextColor(kInk);
    // DT_NOPREFIX draws an & in the text as it is and not as an underline. The temporary string
    // lives until the call returns, so its pointer stays valid.
    pDC->DrawText(GetText().c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
    pDC->SelectObject(old);
}

HomeView::HomeView(CWnd* pParent, CounterModel* pModel) : DemoView(pParent, pModel, "Home") {}

std::string HomeView::GetText() const {
    // With no application object, zeros are shown in place of its figures.
    const DemoApp* app = DemoApp::Get();
    char text[160];
    std::snprintf(text, sizeof text, "Home: counter %d, %d primes found in idle time (largest %ld)",
                  app ? app->GetModel().Get() : 0, app ? app->GetPrimeCount() : 0,
                  app ? app->GetLargestPrime() : 0L);
    return text;
}

// The summary comes first, then a grid of the latest primes, which is cut off where the rectangle
// ends.
void HomeView::Draw(CDC* pDC, const CRect& rect) const {
    int top = drawHeading(pDC, rect, m_strName);
    const DemoApp* app = DemoApp::Get();
    long largest = app ? app->GetLargestPrime() : 0L;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Counter: %d.  Primes found in idle time: %d, the largest %ld.",
                  app ? app->GetModel().Get() : 0, app ? app->GetPrimeCount() : 0, largest);
    CFont body;
    body.CreatePointFont(100, "Segoe UI");
    CFont* oldBody = pDC->SelectObject(&body);
    pDC->SetTextColor(kInk);
    pDC->TextOut(rect.left + 16, top, line, int(std::strlen(line)));
    pDC->SelectObject(oldBody);

    // The latest primes, in columns as wide as the widest of them.
    std::vector<long> latest;
    // Searches downward from the largest, so the newest come first, and stops at 60. A largest of
    // 13 gives 13, 11, 7, 5, 3, 2; a largest of 0 gives an empty grid.
    for (long n = largest; n >= 2 && latest.size() < 60; --n)
        if (isPrime(n))
            latest.push_back(n);
    CFont mono;
    mono.CreatePointFont(100, "Courier New");
    CFont* old = pDC->SelectObject(&mono);
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    // Seven digits, to match the "%7ld" that each prime is printed with; the font has to be
    // selected before it is measured.
    CSize cell = pDC->GetTextExtent("0000000");
    // With a width of 632 and cells of 56 plus a gap of 12, this is 600 / 68, so 8 columns, and
    // the prime at index 9 lands in row 1, column 1. The minimum of 1 keeps a narrow frame from
    // causing a division by zero below.
    int columns = std::max(1, int((rect.Width() - 32) / (cell.cx + 12)));
    int y0 = top + tm.tmHeight * 2;
    pDC->SetTextColor(kQuiet);
    for (std::size_t i = 0; i < latest.size(); ++i) {
        int x = rect.left + 16 + int(i % std::size_t(columns)) * (cell.cx + 12);
        int y = y0 + int(i / std::size_t(columns)) * tm.tmHeight;
        if (y + tm.tmHeight > rect.bottom)
            break;
        std::snprintf(line, sizeof line, "%7ld", latest[i]);
        pDC->TextOut(x, y, line, int(std::strlen(line)));
    }
    pDC->SelectObject(old);
}

CounterView::CounterView(CWnd* pParent, CounterModel* pModel)
    : DemoView(pParent, pModel, "Counter") {}

// The value seen is copied too, so the new view can show it without waiting for the next change.
CounterView::CounterView(const CounterView& source, CWnd* pNewParent)
    : DemoView(source, pNewParent), m_nSeen(source.m_nSeen) {}

// The value is stored whether or not the view is current, so a counter view elsewhere in the
// history is up to date when it is shown again. The repaint is asked for only by the view the
// frame returns for -1, since the others are not on the screen.
void CounterView::Update(const AFXChanged& change, AFXSubject*) {
    m_nSeen = change.m_nValue;
    if (AFXTrace* trace = AFXGetTrace())
        trace->TraceFrom(this, "counter view saw %d", change.m_nValue);
    auto* frame = dynamic_cast<DemoFrame*>(m_pParent);
    if (frame && frame->GetView(-1) == this)
        RefreshView();
}

std::string CounterView::GetText() const {
    return "Counter: " + std::to_string(m_nSeen);
}

void CounterView::Draw(CDC* pDC, const CRect& rect) const {
    int top = drawHeading(pDC, rect, m_strName);
    CFont big;
    // A negative height asks for the height of the characters and not of the whole line cell. A
    // rectangle 400 high with top at 60 gives -170; the floor of 24 keeps the number readable in a
    // small frame.
    big.CreateFont(-std::max(24, int(rect.Height() - top) / 2), 0, 0, 0, FW_BOLD, 0, 0, 0,
                   ANSI_CHARSET, 0, 0, 0, 0, "Segoe UI");
    CFont* old = pDC->SelectObject(&big);
    std::string value = std::to_string(m_nSeen);
    CRect area(rect.left, top, rect.right, rect.bottom);
    pDC->SetTextColor(kAccent);
    pDC->DrawText(value.c_str(), int(value.size()), &area, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    pDC->SelectObject(old);
}

// It observes no model, hence the null subject. The menu and the accelerators go together, as the
// table holds the keys that the menu's captions announce.
NotesView::NotesView(CWnd* pParent) : DemoView(pParent, nullptr, "Notes") {
    SetViewMenu(IDR_NOTES);
    SetViewAccelerators(IDR_NOTES);
    if (const DemoApp* app = DemoApp::Get())
        m_strText = app->LoadSavedNotes();
}

NotesView::NotesView(const NotesView& source, CWnd* pNewParent)
    : DemoView(source, pNewParent), m_strText(source.m_strText), m_bDirty(false) {}

std::string NotesView::GetText() const {
    return "Notes" + std::string(m_bDirty ? " (unsaved)" : "") + ": \"" + m_strText + "\"";
}

void NotesView::Draw(CDC* pDC, const CRect& rect) const {
    int top = drawHeading(pDC, rect, m_strName + (m_bDirty ? " (unsaved)" : ""));
    CFont font;
    font.CreatePointFont(110, "Courier New");
    CFont* old = pDC->SelectObject(&font);
    pDC->SetTextColor(kInk);
    pDC->TextOut(rect.left + 16, top, m_strText.c_str(), int(m_strText.size()));
    // The caret stands after the last character.
    CSize extent = pDC->GetTextExtent(m_strText.c_str(), int(m_strText.size()));
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    // Placed by the measured width in the font still selected: a text 120 wide, with rect.left at
    // 0, puts the caret at 137.
    pDC->FillSolidRect(rect.left + 16 + extent.cx + 1, top, 2, tm.tmHeight, kInk);
    pDC->SelectObject(old);
}

// FALSE refuses to leave the view. OnSave clears the flag, and after that the same request
// succeeds.
BOOL NotesView::HideView() {
    if (!m_bDirty)
        return TRUE;
    std::printf("  notes: the text is not saved; staying on this view\n");
    return FALSE;
}

// Routes the Notes menu's commands, whether picked or sent by an accelerator, to the handlers
// below. The update entry lets OnUpdateSave set the state of the Save item.
BEGIN_MESSAGE_MAP(NotesView, DemoView)
ON_COMMAND(ID_NOTES_TYPE, OnType)
ON_COMMAND(ID_NOTES_PASTE, OnPaste)
ON_COMMAND(ID_NOTES_SAVE, OnSave)
ON_UPDATE_COMMAND_UI(ID_NOTES_SAVE, OnUpdateSave)
END_MESSAGE_MAP()

BOOL NotesView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The view's own map, past AFXView, which declines every command; everything the map does
    // not take goes on to the frame and the application.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void NotesView::OnType() {
    // The sample replaces the text, so that a run starts from what the last one saved
    // without the note growing from run to run.
    m_strText = "hello from afxkit";
    // Set even when the sample equals the saved text, so typing it makes a save necessary before
    // the view can be left.
    m_bDirty = true;
    RefreshView();
}

void NotesView::OnPaste() {
    if (AFXGlobalClipboard* clipboard = AFXGetGlobalClipboard()) {
        std::string pasted = clipboard->GetString();
        std::printf("  notes: pasted \"%s\" from the clipboard\n", pasted.c_str());
        // A space joins the pasted text to what is there: "a" and "b" give "a b", while an empty
        // note becomes just "b".
        m_strText += (m_strText.empty() ? "" : " ") + pasted;
        m_bDirty = true;
    }
    RefreshView();
}

void NotesView::OnSave() {
    if (DemoApp* app = DemoApp::Get())
        app->SaveNotes(m_strText);
    m_bDirty = false;
    // Repaints so that "(unsaved)" goes from the heading.
    RefreshView();
}

void NotesView::OnUpdateSave(CCmdUI* pCmdUI) {
    // Save is grayed while there is nothing to save.
    pCmdUI->Enable(m_bDirty);
}

HelpView::HelpView(CWnd* pParent) : DemoView(pParent, nullptr, "Help") {
    // Marks the view to be dropped from the frame's history once it is left, so going forward does
    // not bring it back.
    Throwaway(true);
}

std::string HelpView::GetText() const {
    return "Help: Ctrl+N new frame, Alt+Left/Right back/forward, F1 this page";
}

void HelpView::Draw(CDC* pDC, const CRect& rect) const {
    int top = drawHeading(pDC, rect, m_strName);
    static const char* const kHelp =
        "Each frame keeps a history of views, like a browser: Alt+Left goes back and Alt+Right "
        "forward, and Ctrl+N opens a new frame with a copy of this one's history. The counter "
        "view observes a model that a worker thread counts up (Tools > Start worker); the "
        "notes view has a menu of its own and will not be left while its text is unsaved "
        "(Ctrl+S saves it to afxdemo.ini). This page is a throwaway: once you leave it, it is "
        "gone from the history.";
    CFont font;
    font.CreatePointFont(110, "Times New Roman");
    CFont* old = pDC->SelectObject(&font);
    // A margin of 16 at the left, right and bottom; DrawText wraps the single long string within
    // it.
    CRect text(rect.left + 16, top, rect.right - 16, rect.bottom - 16);
    pDC->SetTextColor(kInk);
    pDC->DrawText(kHelp, -1, &text, DT_WORDBREAK | DT_NOPREFIX);
    pDC->SelectObject(old);
}

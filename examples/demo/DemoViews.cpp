#include "examples/demo/DemoViews.h"

#include "clipboard/AFXGlobalClipboard.h"
#include "diag/AFXTrace.h"
#include "examples/demo/DemoApp.h"
#include "examples/demo/DemoFrame.h"
#include "examples/demo/DemoIds.h"

#include <cstdio>

DemoView::DemoView(CWnd* pParent, AFXSubject* pSubject, std::string name)
    : AFXView(pParent, pSubject), m_strName(std::move(name)) {}

DemoView::DemoView(const DemoView& source, CWnd* pNewParent)
    : AFXView(source, pNewParent), m_strName(source.m_strName) {}

BOOL DemoView::ShowView(CRect) {
    RefreshView();
    return TRUE;
}

void DemoView::RefreshView() {
    if (auto* frame = dynamic_cast<DemoFrame*>(m_pParent))
        frame->UpdateFrameTitle();
}

HomeView::HomeView(CWnd* pParent, CounterModel* pModel) : DemoView(pParent, pModel, "Home") {}

std::string HomeView::GetText() const {
    const DemoApp* app = DemoApp::Get();
    char text[160];
    std::snprintf(text, sizeof text, "Home: counter %d, %d primes found in idle time (largest %ld)",
                  app ? app->GetModel().Get() : 0, app ? app->GetPrimeCount() : 0,
                  app ? app->GetLargestPrime() : 0L);
    return text;
}

CounterView::CounterView(CWnd* pParent, CounterModel* pModel)
    : DemoView(pParent, pModel, "Counter") {}

CounterView::CounterView(const CounterView& source, CWnd* pNewParent)
    : DemoView(source, pNewParent), m_nSeen(source.m_nSeen) {}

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

BOOL NotesView::HideView() {
    if (!m_bDirty)
        return TRUE;
    std::printf("  notes: the text is not saved; staying on this view\n");
    return FALSE;
}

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
    m_bDirty = true;
    RefreshView();
}

void NotesView::OnPaste() {
    if (AFXGlobalClipboard* clipboard = AFXGetGlobalClipboard()) {
        std::string pasted = clipboard->GetString();
        std::printf("  notes: pasted \"%s\" from the clipboard\n", pasted.c_str());
        m_strText += (m_strText.empty() ? "" : " ") + pasted;
        m_bDirty = true;
    }
    RefreshView();
}

void NotesView::OnSave() {
    if (DemoApp* app = DemoApp::Get())
        app->SaveNotes(m_strText);
    m_bDirty = false;
    RefreshView();
}

void NotesView::OnUpdateSave(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bDirty);
}

HelpView::HelpView(CWnd* pParent) : DemoView(pParent, nullptr, "Help") {
    Throwaway(true);
}

std::string HelpView::GetText() const {
    return "Help: Ctrl+N new frame, Alt+Left/Right back/forward, F1 this page";
}

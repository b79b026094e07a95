#include "tests/support/HostFixture.h"

#include <algorithm>
#include <stdexcept>

namespace afx::test {

std::vector<std::string> Journal::with(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& entry : entries_)
        if (entry.compare(0, prefix.size(), prefix) == 0)
            out.push_back(entry);
    return out;
}

bool Journal::contains(const std::string& entry) const {
    return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
}

// --- HostView ----------------------------------------------------------------------------------

HostView::HostView(Journal& journal, CWnd* pParent, ViewScript script, AFXSubject* pSubject)
    : AFXView(pParent, pSubject), journal_(journal), script_(std::move(script)) {
    m_bThrowaway = script_.throwaway;
    m_nMenuID = script_.menuId;
    m_nAccelID = script_.accelId;
}

HostView::HostView(const HostView& source, CWnd* pNewParent)
    : AFXView(source, pNewParent), journal_(source.journal_), script_(source.script_) {
    script_.name += "'";
}

HostView::~HostView() {
    journal_.record(script_.name + ".~");
}

void HostView::Update(const AFXChanged&, AFXSubject*) {
    journal_.record(script_.name + ".Update");
}

void HostView::ActivateView() {
    journal_.record(script_.name + ".ActivateView");
}

BOOL HostView::ShowView(CRect rect) {
    journal_.record(script_.name + ".ShowView" + (rect.IsRectNull() ? "" : "(rect)"));
    if (script_.onShow)
        script_.onShow(*this);
    return script_.failShow ? FALSE : TRUE;
}

BOOL HostView::HideView() {
    journal_.record(script_.name + ".HideView");
    if (script_.onHide)
        script_.onHide(*this);
    if (script_.refuseHide == 0)
        return TRUE;
    if (script_.refuseHide > 0)
        --script_.refuseHide;
    return FALSE;
}

BOOL HostView::QueryHide() {
    journal_.record(script_.name + ".QueryHide");
    return script_.refuseQuit ? FALSE : TRUE;
}

AFXView* HostView::CloneView(CWnd* pNewParent) {
    journal_.record(script_.name + ".CloneView");
    return new HostView(*this, pNewParent);
}

bool HostView::Throwaway() const {
    journal_.record(script_.name + ".Throwaway");
    if (script_.onThrowaway)
        script_.onThrowaway(const_cast<HostView&>(*this));
    return AFXView::Throwaway();
}

BOOL HostView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (!script_.onCommand)
        return AFXView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return script_.onCommand(*this, nID, nCode);
}

// --- HostFrame ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(HostFrame, AFXFrame)
ON_WM_CREATE()
END_MESSAGE_MAP()

HostFrame::HostFrame(Journal& journal, std::string name)
    : journal_(journal), name_(std::move(name)) {}

HostFrame::~HostFrame() {
    journal_.record(name_ + ".~");
}

AFXView* HostFrame::CreateDefaultView() {
    journal_.record(name_ + ".CreateDefaultView");
    if (nullDefaultViews > 0) {
        --nullDefaultViews;
        return NULL;
    }
    ++defaultsMade_;
    ViewScript script;
    if (!defaultViews.empty()) {
        script = std::move(defaultViews.front());
        defaultViews.pop_front();
    } else {
        script.name = name_ + ".d" + std::to_string(defaultsMade_);
    }
    return makeView(std::move(script));
}

void HostFrame::InitView() {
    journal_.record(name_ + ".InitView");
}

BOOL HostFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (failPreCreate)
        return FALSE;
    BOOL result = AFXFrame::PreCreateWindow(cs);
    createdStyle = DWORD(cs.style);
    return result;
}

int HostFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (failCreate)
        return -1;
    return AFXFrame::OnCreate(lpCreateStruct);
}

void HostFrame::AddToMenu(CMenu* pMenu) {
    journal_.record(name_ + ".AddToMenu");
    ++addToMenuCalls;
    lastAddToMenu = pMenu;
}

HostView* HostFrame::makeView(ViewScript script, AFXSubject* pSubject) {
    return new HostView(journal_, this, std::move(script), pSubject);
}

std::vector<std::string> HostFrame::history() const {
    std::vector<std::string> names;
    for (AFXView* pView : m_views)
        names.push_back(pView ? static_cast<HostView*>(pView)->name() : "null");
    return names;
}

// --- HostApp -----------------------------------------------------------------------------------

HostApp::HostApp(Journal& journal) : journal_(journal) {}

HostApp::~HostApp() = default;

AFXFrame* HostApp::CreateFrame() {
    journal_.record("app.CreateFrame");
    if (throwFactory)
        throw std::length_error("factory");
    if (failFactory > 0) {
        --failFactory;
        return NULL;
    }
    auto* pFrame = new HostFrame(journal_, "F" + std::to_string(++framesMade_));
    pFrame->failCreate = failFrameLoad;
    if (onFrameMade)
        onFrameMade(*pFrame);
    return pFrame;
}

void HostApp::QuitApp() {
    journal_.record("app.QuitApp");
    ++quitCalls;
    AFXApp::QuitApp();
}

HostFrame* HostApp::frame(std::size_t index) const {
    return index < m_frames.size() ? static_cast<HostFrame*>(m_frames[index]) : nullptr;
}

// --- HostSubject -------------------------------------------------------------------------------

void HostSubject::Attach(AFXObserver* pObserver) {
    auto* pView = dynamic_cast<HostView*>(pObserver);
    journal_.record(name_ + ".Attach(" + (pView ? pView->name() : "?") + ")");
    observers_.push_back(pObserver);
}

void HostSubject::Detach(AFXObserver* pObserver) {
    auto* pView = dynamic_cast<HostView*>(pObserver);
    journal_.record(name_ + ".Detach(" + (pView ? pView->name() : "?") + ")");
    auto it = std::find(observers_.begin(), observers_.end(), pObserver);
    if (it != observers_.end())
        observers_.erase(it);
}

void HostSubject::change(int what) {
    AFXChanged record;
    record.what = what;
    for (AFXObserver* pObserver : std::vector<AFXObserver*>(observers_))
        pObserver->Update(record, this);
}

// --- HostTest ----------------------------------------------------------------------------------

void drainMessages() {
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    }
}

void HostTest::SetUp() {
    PlatformTest::SetUp();
    drainMessages();
    app = std::make_unique<HostApp>(journal);
}

void HostTest::TearDown() {
    if (app) {
        app->ExitInstance();
        app.reset();
    }
    drainMessages();
    PlatformTest::TearDown();
}

HostFrame* HostTest::start() {
    if (!app->InitInstance())
        return nullptr;
    return app->frame(0);
}

HostFrame* HostTest::frameWith(const std::vector<ViewScript>& views) {
    app->onFrameMade = [&views](HostFrame& frame) {
        if (!views.empty())
            frame.defaultViews.push_back(views.front());
    };
    HostFrame* pFrame = static_cast<HostFrame*>(app->GetFrame(NULL, true));
    app->onFrameMade = nullptr;
    if (pFrame == nullptr)
        return nullptr;
    for (std::size_t i = 1; i < views.size(); ++i)
        pFrame->PushViewWithoutShow(pFrame->makeView(views[i]));
    pFrame->SetView(pFrame->GetViewCount() - 1);
    journal.clear();
    return pFrame;
}

} // namespace afx::test

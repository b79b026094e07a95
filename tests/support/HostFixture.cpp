/*
 * Implements a host application whose views, frames and factory act as a test has scripted them
 * and append their calls to a shared Journal. HostApp makes HostFrames, a HostFrame makes
 * HostViews from queued scripts, and callbacks run inside the scripted operations so that a test
 * can re-enter the library there. Every object keeps a reference to the journal, which must
 * outlive them. HostTest ties this together: it builds the application, prepares frames with a
 * known history, and on teardown checks that no view is left.
 */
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

// --- ViewScript ---------------------------------------------------------------------------------

ViewScript view(std::string name) {
    ViewScript script;
    script.name = std::move(name);
    return script;
}

// Like the builders after it, this changes a copy, so calls can be chained, as in
// view("A").refusingHide(2).failingShow(), and a script shared by several views stays as it was.
ViewScript ViewScript::refusingHide(int times) const {
    ViewScript s = *this;
    s.refuseHide = times;
    return s;
}
ViewScript ViewScript::refusingQuit() const {
    ViewScript s = *this;
    s.refuseQuit = true;
    return s;
}
ViewScript ViewScript::failingShow() const {
    ViewScript s = *this;
    s.failShow = true;
    return s;
}
ViewScript ViewScript::asThrowaway() const {
    ViewScript s = *this;
    s.throwaway = true;
    return s;
}
ViewScript ViewScript::withMenu(WORD id) const {
    ViewScript s = *this;
    s.menuId = id;
    return s;
}
ViewScript ViewScript::withAccelerators(WORD id) const {
    ViewScript s = *this;
    s.accelId = id;
    return s;
}

// --- HostView ----------------------------------------------------------------------------------

HostView::HostView(Journal& journal, CWnd* pParent, ViewScript script, AFXSubject* pSubject)
    : AFXView(pParent, pSubject), journal_(journal), script_(std::move(script)) {
    ++live_;
    // These three are copied once into the base's members; changing them later through script()
    // does not reach the view.
    m_bThrowaway = script_.throwaway;
    m_nMenuID = script_.menuId;
    m_nAccelID = script_.accelId;
}

HostView::HostView(const HostView& source, CWnd* pNewParent)
    : AFXView(source, pNewParent), journal_(source.journal_), script_(source.script_) {
    ++live_;
    // A clone of "A" is called "A'", and a clone of that "A''". The script is copied in its
    // present state, so a source with one refusal left passes on one, not its original number.
    script_.name += "'";
}

HostView::~HostView() {
    --live_;
    journal_.record(script_.name + ".~");
}

namespace {
// Shared by all HostViews. Freed blocks are parked in recycled() while this is on, which lets a
// test see whether a stale pointer is mistaken for a new view at the same address.
bool recycling = false;
std::vector<void*>& recycled() {
    static std::vector<void*> blocks;
    return blocks;
}
} // namespace

void HostView::recycleAddresses(bool on) {
    recycling = on;
    // Switching off returns the parked blocks to the heap. HostTest::TearDown does so after every
    // test, so neither the mode nor the memory carries over.
    if (!on) {
        for (void* p : recycled())
            ::operator delete(p);
        recycled().clear();
    }
}

void* HostView::operator new(std::size_t size) {
    // The block freed last is handed out first. The size is compared because a class derived from
    // HostView would inherit this operator and might not fit into a parked block.
    if (recycling && !recycled().empty() && size == sizeof(HostView)) {
        void* p = recycled().back();
        recycled().pop_back();
        return p;
    }
    return ::operator new(size);
}

void HostView::operator delete(void* p) {
    if (recycling && p != nullptr)
        recycled().push_back(p);
    else
        ::operator delete(p);
}

void HostView::Update(const AFXChanged&, AFXSubject*) {
    journal_.record(script_.name + ".Update");
}

void HostView::ActivateView() {
    journal_.record(script_.name + ".ActivateView");
    // The callback is copied out of the script first: it may delete the view, which would destroy
    // the stored function while it runs. The other callbacks are handled the same way.
    if (auto onActivate = script_.onActivate)
        onActivate(*this);
}

// Each answer is taken before the script's callback runs: the callback may delete the view.
BOOL HostView::ShowView(CRect rect) {
    const BOOL answer = script_.failShow ? FALSE : TRUE;
    journal_.record(script_.name + ".ShowView" + (rect.IsRectNull() ? "" : "(rect)"));
    if (auto onShow = script_.onShow)
        onShow(*this);
    return answer;
}

BOOL HostView::HideView() {
    const BOOL answer = script_.refuseHide == 0 ? TRUE : FALSE;
    // With refuseHide at 2 the answers are FALSE, FALSE, then TRUE. A value of -1 is never counted
    // down, so it refuses every time.
    if (script_.refuseHide > 0)
        --script_.refuseHide;
    journal_.record(script_.name + ".HideView");
    if (auto onHide = script_.onHide)
        onHide(*this);
    return answer;
}

BOOL HostView::QueryHide() {
    // Taken before onQuery runs, so a callback that changes refuseQuit affects the next query, not
    // this one.
    const BOOL answer = script_.refuseQuit ? FALSE : TRUE;
    journal_.record(script_.name + ".QueryHide");
    if (auto onQuery = script_.onQuery)
        onQuery(*this);
    return answer;
}

AFXView* HostView::CloneView(CWnd* pNewParent) {
    journal_.record(script_.name + ".CloneView");
    return new HostView(*this, pNewParent);
}

bool HostView::Throwaway() const {
    const bool answer = AFXView::Throwaway();
    journal_.record(script_.name + ".Throwaway");
    // The callback receives a modifiable view although the query is const, because it stands for a
    // view that calls back into its frame at this point.
    if (auto onThrowaway = script_.onThrowaway)
        onThrowaway(const_cast<HostView&>(*this));
    return answer;
}

BOOL HostView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Updates are sorted out first, since for them pExtra is a CCmdUI. Next come queries with a
    // handler info, which must not carry anything out, and only then real commands.
    if (nCode == int(CN_UPDATE_COMMAND_UI)) {
        auto onUpdate = script_.onUpdate; // the handling may delete this view
        return onUpdate ? onUpdate(*this, static_cast<CCmdUI*>(pExtra)) : FALSE;
    }
    if (pHandlerInfo != nullptr) {
        const auto& claims = script_.claims;
        return std::find(claims.begin(), claims.end(), nID) != claims.end() ? TRUE : FALSE;
    }
    auto onCommand = script_.onCommand; // the handling may delete this view
    if (!onCommand)
        return AFXView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return onCommand(*this, nID, nCode);
}

// --- HostFrame ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(HostFrame, AFXFrame)
ON_WM_CREATE()
ON_UPDATE_COMMAND_UI(ID_HOST_UPDATE, OnUpdateHost)
END_MESSAGE_MAP()

void HostFrame::OnUpdateHost(CCmdUI* pCmdUI) {
    journal_.record(name_ + ".OnUpdate");
    // Without a script the update is passed on: ContinueRouting makes MFC treat it as unhandled
    // here, so the next target on the route is asked. The journal entry is made either way.
    if (auto onUpdate = this->onUpdate)
        onUpdate(pCmdUI);
    else
        pCmdUI->ContinueRouting();
}

void HostFrame::PostNcDestroy() {
    // With keepObject set, the base's last step is skipped and the C++ object survives its window;
    // whoever set the flag must then delete it.
    if (!keepObject) {
        AFXFrame::PostNcDestroy();
        return;
    }
    journal_.record(name_ + ".PostNcDestroy");
}

LRESULT HostFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The hook must leave the frame alive, because the base handles the message on this same
    // object right afterwards.
    if (auto hook = onMessage)
        hook(message);
    return AFXFrame::WindowProc(message, wParam, lParam);
}

HostFrame::HostFrame(Journal& journal, std::string name)
    : journal_(journal), name_(std::move(name)) {}

HostFrame::~HostFrame() {
    journal_.record(name_ + ".~");
}

AFXView* HostFrame::CreateDefaultView() {
    journal_.record(name_ + ".CreateDefaultView");
    // NULL answers are used up first, then the queued scripts, then plain views. NULL answers do
    // not advance the number but scripted views do: after one queued script, the first plain view
    // of F1 is "F1:d2".
    if (nullDefaultViews > 0) {
        --nullDefaultViews;
        return nullptr;
    }
    ++defaultsMade_;
    ViewScript script;
    if (!defaultViews.empty()) {
        script = std::move(defaultViews.front());
        defaultViews.pop_front();
    } else {
        script.name = name_ + ":d" + std::to_string(defaultsMade_);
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
    // Read after the base has run, so it includes the base's changes to the style. It keeps its
    // old value if creation is refused above.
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

BEGIN_MESSAGE_MAP(HostApp, AFXApp)
ON_UPDATE_COMMAND_UI(ID_HOST_UPDATE, OnUpdateHost)
END_MESSAGE_MAP()

HostApp::HostApp(Journal& journal) : journal_(journal) {}

void HostApp::OnUpdateHost(CCmdUI* pCmdUI) {
    journal_.record("app.OnUpdate");
    if (auto onUpdate = this->onUpdate)
        onUpdate(pCmdUI);
    else
        pCmdUI->ContinueRouting();
}

HostApp::~HostApp() = default;

AFXFrame* HostApp::CreateFrame() {
    journal_.record("app.CreateFrame");
    // The throw is tested before the countdown, so a throwing call uses up none of the NULL
    // answers.
    if (throwFactory)
        throw std::length_error("factory");
    if (failFactory > 0) {
        --failFactory;
        return nullptr;
    }
    // Only frames really made are numbered: after a NULL answer the first frame is still F1.
    auto* pFrame = new HostFrame(journal_, "F" + std::to_string(++framesMade_));
    // Set before onFrameMade runs, so that callback can still decide otherwise for a single frame.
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
    // Views attach from AFXView's constructor and detach from its destructor, where they are
    // no HostView yet or any more: the entry names the call only.
    journal_.record(name_ + ".Attach");
    // An observer attached twice is listed and notified twice; Detach removes one entry per call
    // and ignores an unknown observer.
    observers_.push_back(pObserver);
}

void HostSubject::Detach(AFXObserver* pObserver) {
    journal_.record(name_ + ".Detach");
    auto it = std::find(observers_.begin(), observers_.end(), pObserver);
    if (it != observers_.end())
        observers_.erase(it);
}

void HostSubject::change(int what) {
    AFXChanged record;
    record.what = what;
    // The loop runs over a copy, so an Update that attaches or detaches cannot upset the
    // iteration. An observer attached meanwhile hears of the next change only.
    for (AFXObserver* pObserver : std::vector<AFXObserver*>(observers_))
        pObserver->Update(record, this);
}

// --- HostTest ----------------------------------------------------------------------------------

std::vector<std::string> frameDeletions(const Journal& journal) {
    std::vector<std::string> out;
    for (const auto& entry : journal.entries())
        if (entry[0] == 'F' && entry.find(':') == std::string::npos && entry.size() > 2 &&
            entry.compare(entry.size() - 2, 2, ".~") == 0)
            out.push_back(entry);
    return out;
}

void drainMessages() {
    // Bounded: a window that keeps asking to be painted must not keep a test here forever.
    MSG msg;
    for (int i = 0; i < 100000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // A quit is removed but not dispatched; left in the queue, it would end the message loop
        // of the next test.
        if (msg.message != WM_QUIT)
            ::DispatchMessageA(&msg);
    }
}

int pumpMessages(const std::function<void(const MSG&)>& onMessage) {
    MSG msg;
    int count = 0;
    for (; count < 100000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++count) {
        // Removal took the quit out of the queue, so it is posted again with its exit code for the
        // caller's own loop. The break skips the increment, so it is not counted.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(int(msg.wParam));
            break;
        }
        if (onMessage)
            onMessage(msg);
        CWinThread* thread = AfxGetThread();
        // PreTranslateMessage is where accelerators get their turn. A message it takes is not
        // dispatched as well, but still counts as handled.
        if (thread == nullptr || !thread->PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return count;
}

void HostTest::SetUp() {
    PlatformTest::SetUp();
    // Clears what earlier tests left in the queue before the application exists, so that it starts
    // without foreign messages.
    drainMessages();
    viewsAtStart_ = HostView::live();
    app = std::make_unique<HostApp>(journal);
}

void HostTest::TearDown() {
    // A test may have destroyed the application itself. The order matters: the application ends
    // first, parked memory and waiting messages go next, and only then are views counted. The base
    // comes last because it compares live handles and deletes the temporary directory.
    if (app) {
        app->ExitInstance();
        app.reset();
    }
    HostView::recycleAddresses(false);
    drainMessages();
    EXPECT_EQ(HostView::live(), viewsAtStart_) << "views outlived the application";
    PlatformTest::TearDown();
}

HostFrame* HostTest::start() {
    if (!app->InitInstance())
        return nullptr;
    return app->frame(0);
}

HostFrame* HostTest::frameWith(const std::vector<ViewScript>& views, int current) {
    // The hook runs between making the frame and creating its default view, which is the moment to
    // queue the first script. It captures views by reference, so it is removed right after
    // GetFrame.
    app->onFrameMade = [&views](HostFrame& frame) {
        if (!views.empty())
            frame.defaultViews.push_back(views.front());
    };
    auto* pFrame = static_cast<HostFrame*>(app->GetFrame(nullptr, true));
    app->onFrameMade = nullptr;
    if (pFrame == nullptr)
        return nullptr;
    // Starts at 1 because views[0] is already there as the default view. Given A, B, C and current
    // 1, the history is A, B, C with B current.
    for (std::size_t i = 1; i < views.size(); ++i)
        pFrame->PushViewWithoutShow(pFrame->makeView(views[i]));
    // The index is set directly, without showing, hiding or activating a view, and is not checked
    // against the history's length.
    pFrame->m_nCurrentView = current;
    journal.clear();
    return pFrame;
}

std::vector<std::string> HostTest::viewCalls() const {
    std::vector<std::string> calls;
    for (const auto& entry : journal.entries()) {
        auto dot = entry.find('.');
        auto colon = entry.find(':');
        // A colon before the dot marks a default view: "F1.InitView" is dropped, "F1:d1.ShowView"
        // is kept. Entries of a HostSubject are kept as well.
        bool frameEntry = entry[0] == 'F' && dot != std::string::npos &&
                          (colon == std::string::npos || colon > dot);
        if (!frameEntry && entry.rfind("app.", 0) != 0)
            calls.push_back(entry);
    }
    return calls;
}

} // namespace afx::test

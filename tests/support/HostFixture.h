// The scriptable host: an application, frames and views built on the library whose behaviour
// a test sets up case by case, and which record every call they receive into one journal, so
// that a test states the exact order of calls ("B.HideView" before "C.ShowView").
//
// - HostView does what its ViewScript says: refuse HideView or QueryHide, fail ShowView, be a
//   throwaway view, call back into its frame from ShowView, HideView, Throwaway or
//   ActivateView, handle commands and menu updates. Clones carry the source's script under the
//   name with a trailing '.
// - HostFrame makes its default views from a queue of scripts (or NULL on demand); it and
//   HostApp carry a scriptable update handler of ID_HOST_UPDATE.
// - HostApp's factory makes HostFrames, and can answer NULL, throw, or make frames whose
//   window fails to load.
// - HostSubject keeps its observers and notifies them on change.
// - HostTest is the test fixture: a fresh journal and application per test, and a teardown
//   that ends the application and empties the thread's message queue.
#pragma once

#include "app/AFXApp.h"
#include "frame/AFXFrame.h"
#include "frame/AFXView.h"
#include "tests/support/PlatformTest.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Resources the host declares: the frame's menu and accelerators, and two view menus and
// accelerator tables. Commands of the host's own.
#define IDR_VIEW_MENU_A 200
#define IDR_VIEW_MENU_B 201
#define IDR_VIEW_ACCEL_A 300
#define ID_HOST_VIEW_COMMAND 40001
#define ID_HOST_FRAME_ONLY 40002
#define ID_HOST_NOWHERE 40003
// Has an update handler at every level of the route (view, frame, application), each of
// which the test scripts or lets pass on.
#define ID_HOST_UPDATE 40004

// The program's change record: the host's subject says which of its values changed.
class AFXChanged {
public:
    int what = 0;
};

namespace afx::test {

class Journal {
public:
    void record(std::string entry) { entries_.push_back(std::move(entry)); }
    const std::vector<std::string>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    // The entries that start with a prefix, in order (for instance every "A." call).
    std::vector<std::string> with(const std::string& prefix) const;
    bool contains(const std::string& entry) const;

private:
    std::vector<std::string> entries_;
};

class HostView;
class HostFrame;

struct ViewScript {
    std::string name = "view";
    int refuseHide = 0; // HideView answers FALSE this many times; -1: always
    bool refuseQuit = false;
    bool failShow = false;
    bool throwaway = false;
    WORD menuId = 0;
    WORD accelId = 0;
    // Called from inside the named operation, before it answers: a view calling back into
    // its frame.
    std::function<void(HostView&)> onShow;
    std::function<void(HostView&)> onHide;
    std::function<void(HostView&)> onThrowaway;
    std::function<void(HostView&)> onQuery;
    std::function<void(HostView&)> onActivate;
    // Command handling; without it the view declines like AFXView. It runs only for commands
    // to carry out; asked only whether it has a handler, the view answers from `claims`.
    std::function<BOOL(HostView&, UINT nID, int nCode)> onCommand;
    std::vector<UINT> claims;
    // Update handling (CN_UPDATE_COMMAND_UI): nonzero takes the update; without it the view
    // declines.
    std::function<BOOL(HostView&, CCmdUI* pCmdUI)> onUpdate;

    ViewScript refusingHide(int times = -1) const;
    ViewScript refusingQuit() const;
    ViewScript failingShow() const;
    ViewScript asThrowaway() const;
    ViewScript withMenu(WORD id) const;
    ViewScript withAccelerators(WORD id) const;
};

ViewScript view(std::string name);

class HostView : public AFXView {
public:
    HostView(Journal& journal, CWnd* pParent, ViewScript script, AFXSubject* pSubject = nullptr);
    HostView(const HostView& source, CWnd* pNewParent);
    ~HostView() override;

    void Update(const AFXChanged& change, AFXSubject* pSubject) override;
    void ActivateView() override;
    BOOL ShowView(CRect rect) override;
    BOOL HideView() override;
    BOOL QueryHide() override;
    void RefreshView() override {}
    AFXView* CloneView(CWnd* pNewParent) override;
    using AFXView::Throwaway;
    bool Throwaway() const override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    const std::string& name() const { return script_.name; }
    ViewScript& script() { return script_; }

    // How many HostViews exist now.
    static int live() { return live_; }

    // While on, freed views' memory is handed to the next views made, so a new view takes the
    // address of the one deleted just before it.
    static void recycleAddresses(bool on);
    static void* operator new(std::size_t size);
    static void operator delete(void* p);
    AFXFrame* frame() const { return dynamic_cast<AFXFrame*>(m_pParent); }
    WORD menuId() const { return m_nMenuID; }
    WORD accelId() const { return m_nAccelID; }

private:
    Journal& journal_;
    ViewScript script_;
    static inline int live_ = 0;
};

class HostFrame : public AFXFrame {
public:
    HostFrame(Journal& journal, std::string name);
    ~HostFrame() override;

    AFXView* CreateDefaultView() override;
    void UpdateFrameTitle() override {}
    void InitView() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // A new view of this frame, owned by the caller until it is handed to the frame.
    HostView* makeView(ViewScript script, AFXSubject* pSubject = nullptr);
    // Names of the views in the history, in order.
    std::vector<std::string> history() const;

    const std::string& name() const { return name_; }

    std::deque<ViewScript> defaultViews; // scripts of the next default views; then plain ones
    int nullDefaultViews = 0;            // this many CreateDefaultView calls answer NULL
    bool failPreCreate = false;          // the window is never made
    bool failCreate = false;             // WM_CREATE answers -1
    bool keepObject = false;             // the window's last step leaves the object alive
    std::function<void(UINT message)> onMessage; // sees every message before the frame does
    // The frame's update handler of ID_HOST_UPDATE; without it the update routes on.
    std::function<void(CCmdUI*)> onUpdate;
    DWORD createdStyle = 0;
    int addToMenuCalls = 0;
    CMenu* lastAddToMenu = nullptr;

    using AFXFrame::dispGetView;
    using AFXFrame::m_bShowInitialView;
    using AFXFrame::m_frameStates;
    using AFXFrame::m_hFrameAccel;
    using AFXFrame::m_nCurrentView;
    using AFXFrame::m_nDisabledMarks;
    using AFXFrame::m_pFrameMenu;
    using AFXFrame::m_views;

    void PostNcDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void AddToMenu(CMenu* pMenu) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnUpdateHost(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    Journal& journal_;
    std::string name_;
    int defaultsMade_ = 0;
};

class HostApp : public AFXApp {
public:
    explicit HostApp(Journal& journal);
    ~HostApp() override;

    AFXFrame* CreateFrame() override;
    void QuitApp() override;

    HostFrame* frame(std::size_t index) const;

    int failFactory = 0; // this many factory calls answer NULL
    bool throwFactory = false;
    bool failFrameLoad = false; // frames made now fail in WM_CREATE
    int quitCalls = 0;
    std::function<void(HostFrame&)> onFrameMade;
    // The application's update handler of ID_HOST_UPDATE; without it the update routes on.
    std::function<void(CCmdUI*)> onUpdate;

    using AFXApp::dispCreateFrame;
    using AFXApp::dispGetFirstFrame;
    using AFXApp::dispGetFrameCount;
    using AFXApp::dispGetNextFrame;
    using AFXApp::m_bFlushingFrames;
    using AFXApp::m_frames;
    using AFXApp::m_idleFunctions;
    using AFXApp::m_nDisableCount;

protected:
    void OnUpdateHost(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    Journal& journal_;
    int framesMade_ = 0;
};

class HostSubject : public AFXSubject {
public:
    explicit HostSubject(Journal& journal, std::string name = "subject")
        : journal_(journal), name_(std::move(name)) {}
    void Attach(AFXObserver* pObserver) override;
    void Detach(AFXObserver* pObserver) override;
    // Tells every attached observer of a change.
    void change(int what = 0);
    const std::vector<AFXObserver*>& observers() const { return observers_; }

private:
    Journal& journal_;
    std::string name_;
    std::vector<AFXObserver*> observers_;
};

// The journal's frame deletions ("F2.~"), in order.
std::vector<std::string> frameDeletions(const Journal& journal);

// Removes every message waiting in this thread's queue, a quit included (painting and the
// like are handled on the way).
void drainMessages();
// Handles the messages waiting in this thread's queue as the message loop would (each is shown
// to onMessage first), up to a quit, which stays queued. Answers how many were handled.
int pumpMessages(const std::function<void(const MSG&)>& onMessage = nullptr);

class HostTest : public PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // InitInstance of the application; the main frame, or null.
    HostFrame* start();
    // A registered frame whose history holds exactly the given views (the first is its
    // default view), with the given current index; the journal is cleared afterwards.
    HostFrame* frameWith(const std::vector<ViewScript>& views, int current = 0);
    // The journal without the frames' own entries ("F1.InitView"): the views' calls.
    std::vector<std::string> viewCalls() const;

    Journal journal;
    std::unique_ptr<HostApp> app;

private:
    int viewsAtStart_ = 0;
};

} // namespace afx::test

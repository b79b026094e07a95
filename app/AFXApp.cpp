#include "app/AFXApp.h"

#include "frame/AFXFrame.h"
#include "platform/kernel/Runtime.h"

#include "clipboard/AFXGlobalClipboard.h"
#include "diag/AFXTrace.h"

#include <algorithm>
#include <exception>

// {00C55AC2-C475-11D3-8255-00105A272B96}
const IID IID_AFXApp = {
    0x00C55AC2, 0xC475, 0x11D3, {0x82, 0x55, 0x00, 0x10, 0x5A, 0x27, 0x2B, 0x96}};

BEGIN_MESSAGE_MAP(AFXApp, CWinApp)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(AFXApp, CCmdTarget)
DISP_FUNCTION(AFXApp, "GetFrameCount", dispGetFrameCount, VT_I4, VTS_NONE)
DISP_FUNCTION(AFXApp, "CreateFrame", dispCreateFrame, VT_DISPATCH, VTS_NONE)
DISP_FUNCTION(AFXApp, "GetFirstFrame", dispGetFirstFrame, VT_DISPATCH, VTS_NONE)
DISP_FUNCTION(AFXApp, "GetNextFrame", dispGetNextFrame, VT_DISPATCH, VTS_DISPATCH)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(AFXApp, CCmdTarget)
INTERFACE_PART(AFXApp, IID_AFXApp, Dispatch)
END_INTERFACE_MAP()

AFXApp::AFXApp() : CWinApp(nullptr), m_bFlushingFrames(FALSE), m_nDisableCount(0) {
    EnableAutomation();
}

AFXApp::~AFXApp() = default;

// --- Lifecycle -------------------------------------------------------------------------------

bool AFXApp::loadNewFrame(AFXFrame* pFrame) {
    // A failed load ends the frame object in its window's last step (PostNcDestroy); a frame
    // that keeps its object past that belongs to whoever made it, so it is not deleted here.
    return pFrame->LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, nullptr) !=
           FALSE;
}

BOOL AFXApp::InitInstance() {
    try {
        LoadStdProfileSettings(0);
        AFXFrame* pFrame = CreateFrame();
        if (pFrame != nullptr) {
            pFrame->SetShowInitialView(true);
            if (loadNewFrame(pFrame))
                m_frames.push_back(pFrame);
            else
                pFrame = nullptr;
        }
        m_pMainWnd = pFrame;
        if (pFrame == nullptr)
            return FALSE;
        pFrame->ShowWindow(m_nCmdShow);
        ::UpdateWindow(pFrame->GetSafeHwnd());
        return TRUE;
    } catch (const std::exception&) {
        // A registered frame has one owner, the registry, which releases it at ExitInstance.
        // The program's entry destroys a failed start's main window directly, so the pointer
        // must not name a registered frame then.
        if (std::find(m_frames.begin(), m_frames.end(), m_pMainWnd) != m_frames.end())
            m_pMainWnd = nullptr;
        return FALSE;
    }
}

int AFXApp::Run() {
    return CWinApp::Run();
}

int AFXApp::ExitInstance() {
    FlushFrames();
    AFXDeleteGlobalClipboard();
    AFXDeleteTrace();
    return CWinApp::ExitInstance();
}

void AFXApp::QuitApp() {
    ::PostQuitMessage(0);
}

void AFXApp::OnAppExit() {
    const std::size_t count = m_frames.size();
    // A view's QueryHide may release frames; the walk never reads past the current end.
    for (std::size_t i = 0; i < count && i < m_frames.size(); ++i) {
        AFXView* pView = m_frames[i]->GetView(-1);
        if (pView != nullptr && !pView->QueryHide())
            return;
    }
    QuitApp();
    m_pMainWnd = nullptr;
}

void AFXApp::HideAFXApplication() {
    const std::size_t count = m_frames.size();
    for (std::size_t i = 0; i < count && i < m_frames.size(); ++i) {
        AFXFrame* pFrame = m_frames[i];
        pFrame->ShowWindow(SW_HIDE);
        ::ShowOwnedPopups(pFrame->GetSafeHwnd(), FALSE);
        pFrame->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    }
}

const char* AFXApp::GetExeName() const {
    return __argv != nullptr ? __argv[0] : nullptr;
}

// --- Frame registry --------------------------------------------------------------------------

namespace {

// Asks for an object's memory to be brought into the cache ahead of its use. It never faults,
// whatever the address, and changes nothing the program can see.
void prefetchObject(const void* object, std::size_t size) {
    constexpr std::size_t kCacheLine = 64;
    const char* at = static_cast<const char*>(object);
    for (std::size_t offset = 0; offset < size; offset += kCacheLine)
        __builtin_prefetch(at + offset);
}

} // namespace

int AFXApp::GetFrameCount() {
    return int(m_frames.size());
}

AFXFrame* AFXApp::GetFrame(AFXFrame* pSource, bool bShowInitialView) {
    AFXFrame* pFrame = CreateFrame();
    if (pFrame == nullptr)
        return nullptr;
    pFrame->SetShowInitialView(bShowInitialView);
    if (!loadNewFrame(pFrame))
        return nullptr;
    m_frames.push_back(pFrame);
    if (pSource != nullptr)
        pFrame->CopyHistory(*pSource);
    return pFrame;
}

void AFXApp::ReleaseFrame(AFXFrame* pFrame) {
    releaseFrame(pFrame, std::find(m_frames.begin(), m_frames.end(), pFrame));
}

void AFXApp::releaseFrame(AFXFrame* pFrame, std::vector<AFXFrame*>::iterator entry) {
    if (entry != m_frames.end())
        m_frames.erase(entry);
    const std::size_t left = m_frames.size();
    m_pMainWnd = left != 0 ? m_frames.front() : nullptr;
    if (pFrame != nullptr && ::IsWindow(pFrame->GetSafeHwnd())) {
        pFrame->FlushViews();
        pFrame->DestroyWindow();
    }
    if (left == 0) {
        if (!m_bFlushingFrames)
            QuitApp();
        m_pMainWnd = nullptr;
    }
}

void AFXApp::FlushFrames() {
    m_bFlushingFrames = TRUE;
    // From the last frame to the first; a release that takes other frames with it moves the
    // position back to the registry's end. The entry released is the one at the position: a
    // frame stands in the registry once (a second entry would name a frame deleted by the
    // first release), so this is the entry a search from the first would find, found without
    // reading the registry each time.
    for (std::size_t position = m_frames.size(); position != 0;) {
        auto entry = m_frames.begin() + std::ptrdiff_t(position - 1);
        fetchAhead(position - 1);
        releaseFrame(*entry, entry);
        position = std::min(position - 1, m_frames.size());
    }
}

void AFXApp::fetchAhead(std::size_t releasing) const {
    // Releasing a frame reads objects untouched since the frame was made; with thousands of
    // frames open none of them is in the cache any more, and each is reached through the one
    // before, so every read waits for memory in turn. The frames released next (the next one
    // is also the window activated when this one goes) are asked for while this one's
    // teardown runs: the object of the one after next, and, its object in the cache by now,
    // the next one's current view. A hint only: nothing is read through it.
    if (releasing >= 2)
        prefetchObject(m_frames[releasing - 2], sizeof(AFXFrame));
    if (releasing >= 1)
        if (const AFXView* pView = m_frames[releasing - 1]->GetView(-1))
            prefetchObject(pView, sizeof(AFXView));
}

AFXFrame* AFXApp::GetFirstFrame(WORD& cursor) {
    cursor = 0;
    return GetNextFrame(cursor);
}

AFXFrame* AFXApp::GetNextFrame(WORD& cursor) {
    if (std::size_t(cursor) >= m_frames.size())
        return nullptr;
    return m_frames[cursor++];
}

void AFXApp::EnableFrames(BOOL bEnable) {
    if (!bEnable) {
        if (m_nDisableCount++ > 0)
            return;
    } else {
        if (--m_nDisableCount > 0)
            return;
    }
    for (std::size_t i = m_frames.size(); i-- > 0;) {
        AFXFrame* pFrame = m_frames[i];
        if (!pFrame->IsFrameMarkedDisabled())
            pFrame->EnableWindow(bEnable);
    }
}

bool AFXApp::IsAppMinimized(AFXFrame* pIgnore) {
    for (std::size_t i = m_frames.size(); i-- > 0;) {
        AFXFrame* pFrame = m_frames[i];
        if (pFrame == pIgnore)
            continue;
        if (!::IsIconic(pFrame->GetSafeHwnd()))
            return false;
    }
    return true;
}

// --- Idle functions --------------------------------------------------------------------------

void AFXApp::RegisterIdleFunction(AFXIdleFunction* pFunction) {
    m_idleFunctions.push_back(pFunction);
}

void AFXApp::UnregisterIdleFunction(AFXIdleFunction* pFunction) {
    auto it = std::find(m_idleFunctions.begin(), m_idleFunctions.end(), pFunction);
    if (it != m_idleFunctions.end())
        m_idleFunctions.erase(it);
}

BOOL AFXApp::OnIdle(LONG lCount) {
    if (CWinApp::OnIdle(lCount))
        return TRUE;
    const LONG index = lCount - 2;
    if (index < 0)
        return TRUE;
    if (std::size_t(index) >= m_idleFunctions.size())
        return FALSE;
    m_idleFunctions[std::size_t(index)]->Execute();
    return TRUE;
}

// --- Automation ------------------------------------------------------------------------------

long AFXApp::dispGetFrameCount() {
    return GetFrameCount();
}

IDispatch* AFXApp::dispCreateFrame() {
    AFXFrame* pFrame = CreateFrame();
    if (pFrame == nullptr)
        return nullptr;
    // The client gets a reference of its own; the frame's first reference is never released,
    // so no client's release deletes the frame (nothing here deletes it either).
    return pFrame->GetIDispatch(TRUE);
}

IDispatch* AFXApp::dispGetFirstFrame() {
    WORD cursor = 0;
    AFXFrame* pFrame = GetFirstFrame(cursor);
    return pFrame != nullptr ? pFrame->GetIDispatch(TRUE) : nullptr;
}

IDispatch* AFXApp::dispGetNextFrame(IDispatch* pPrev) {
    if (pPrev == nullptr)
        return nullptr;
    WORD cursor = 0;
    for (AFXFrame* pFrame = GetFirstFrame(cursor); pFrame != nullptr;
         pFrame = GetNextFrame(cursor)) {
        if (pFrame->GetIDispatch(FALSE) == pPrev) {
            AFXFrame* pNext = GetNextFrame(cursor);
            return pNext != nullptr ? pNext->GetIDispatch(TRUE) : nullptr;
        }
    }
    return nullptr;
}

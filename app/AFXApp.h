// AFXApp: the base of the program's application object. It opens the first frame at start-up,
// keeps the registry of open frames, runs the registered idle functions, carries the
// single-instance guard and decides when the program ends. The host derives from it and
// supplies the frame factory CreateFrame.
//
// Decisions where the application's contract leaves a choice:
// - InitInstance and GetFrame when the factory answers NULL or LoadFrame fails: nothing is
//   registered, no call is made on a missing main window, and InitInstance answers FALSE.
//   The frame object is neither registered nor deleted here: a failed load normally ends it
//   in its window's last step (PostNcDestroy), and one that survives that is its maker's.
// - InitInstance when an exception leaves it after the frame is registered: it answers FALSE
//   with the frame still registered but not named as the main window, so the registry stays
//   its one owner and ExitInstance releases it once.
// - OnAppExit when frames are released while a view is asked: the walk stops at the
//   registry's current end and never reads past it.
#pragma once

#include "app/AFXIdleFunction.h"
#include "app/AFXSingleInstance.h"
#include "platform/framework/Afx.h"

#include <vector>

class AFXFrame;

// {00C55AC2-C475-11D3-8255-00105A272B96}
extern const IID IID_AFXApp;

class AFXApp : public CWinApp {
public:
    AFXApp();
    ~AFXApp() override;

    BOOL InitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;

    // Every decision of the library to end the program comes here: posts the quit message.
    virtual void QuitApp();
    virtual AFXFrame* GetNextFrame(WORD& cursor);
    virtual AFXFrame* GetFirstFrame(WORD& cursor);
    virtual void EnableFrames(BOOL bEnable);
    // The derived application answers a new frame made with new, without its window, or NULL.
    virtual AFXFrame* CreateFrame() = 0;

    int GetFrameCount();
    AFXFrame* GetFrame(AFXFrame* pSource, bool bShowInitialView);
    void ReleaseFrame(AFXFrame* pFrame);
    void FlushFrames();
    bool IsAppMinimized(AFXFrame* pIgnore);

    // The application does not own idle functions; their owner unregisters them before
    // deleting them.
    void RegisterIdleFunction(AFXIdleFunction* pFunction);
    void UnregisterIdleFunction(AFXIdleFunction* pFunction);

    void OnAppExit();
    void HideAFXApplication();
    // argv[0] as the process was started; the text belongs to the runtime.
    const char* GetExeName() const;

    AFXSingleInstance m_singleInstance;

protected:
    std::vector<AFXFrame*> m_frames;
    BOOL m_bFlushingFrames;
    std::vector<AFXIdleFunction*> m_idleFunctions;
    int m_nDisableCount;

    long dispGetFrameCount();
    IDispatch* dispCreateFrame();
    IDispatch* dispGetFirstFrame();
    IDispatch* dispGetNextFrame(IDispatch* pPrev);

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

private:
    bool loadNewFrame(AFXFrame* pFrame);
};

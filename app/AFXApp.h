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

// The application object's base (see above).
class AFXApp : public CWinApp {
public:
    // An application without frames, idle functions or mutex.
    AFXApp();
    // Nothing of its own: ExitInstance releases the frames.
    ~AFXApp() override;

    // Reads the standard profile settings, opens the first frame (its first view shown) and makes
    // it the main window; FALSE when the frame cannot be made or loaded.
    BOOL InitInstance() override;
    // The framework's message loop: runs until the quit message, with OnIdle while the queue is
    // empty; answers the quit message's exit code.
    int Run() override;
    // The framework's idle work first; then, from the third call of a quiet spell on (lCount 2,
    // 3, ...), the registered idle function at index lCount - 2, answering TRUE, until each has
    // run once (FALSE).
    BOOL OnIdle(LONG lCount) override;
    // Releases every registered frame, deletes the global clipboard and the trace, and answers
    // the framework's exit code.
    int ExitInstance() override;

    // Every decision of the library to end the program comes here: posts the quit message.
    virtual void QuitApp();
    // The registered frame at index cursor (0 is the oldest open frame), advancing cursor to the
    // next index; NULL once cursor is past the last frame.
    virtual AFXFrame* GetNextFrame(WORD& cursor);
    // Sets cursor to 0 and answers GetNextFrame(cursor): the first frame, or NULL.
    virtual AFXFrame* GetFirstFrame(WORD& cursor);
    // Disables (FALSE) or enables (TRUE) the window of every registered frame that is not marked
    // disabled. Calls nest: only the first FALSE and the matching last TRUE reach the windows.
    virtual void EnableFrames(BOOL bEnable);
    // The derived application answers a new frame made with new, without its window, or NULL.
    virtual AFXFrame* CreateFrame() = 0;

    // The number of registered frames.
    int GetFrameCount();
    // Makes a new frame through CreateFrame, loads its window and registers it; bShowInitialView
    // says whether its first view is shown as it starts, and with pSource its history then becomes
    // a copy of pSource's. NULL when the frame cannot be made or loaded (nothing is registered).
    AFXFrame* GetFrame(AFXFrame* pSource, bool bShowInitialView);
    // Takes pFrame out of the registry, empties its history and destroys its window (which
    // deletes the frame); when no frame is left, the program ends (QuitApp), unless FlushFrames
    // runs. NULL is ignored.
    void ReleaseFrame(AFXFrame* pFrame);
    // Releases every registered frame.
    void FlushFrames();
    // Whether every registered frame but pIgnore is minimized (true when there is no other).
    bool IsAppMinimized(AFXFrame* pIgnore);

    // The application does not own idle functions; their owner unregisters them before
    // deleting them.
    // Adds the function to those run at idle time.
    void RegisterIdleFunction(AFXIdleFunction* pFunction);
    // Removes the function; it is not run again.
    void UnregisterIdleFunction(AFXIdleFunction* pFunction);

    // ID_APP_EXIT: asks every frame's current view (QueryHide) in registry order; when all agree,
    // ends the program.
    void OnAppExit();
    // Hides every registered frame with its owned pop-ups and puts it at the bottom of the Z order.
    void HideAFXApplication();
    // argv[0] as the process was started; the text belongs to the runtime.
    const char* GetExeName() const;

    // The single-instance guard, for the derived application's start-up (Create).
    AFXSingleInstance m_singleInstance;

protected:
    // The frame registry, in the order the frames were opened.
    std::vector<AFXFrame*> m_frames;
    // True while FlushFrames runs, so that releases during it do not end the program twice.
    BOOL m_bFlushingFrames;
    // The registered idle functions; not owned.
    std::vector<AFXIdleFunction*> m_idleFunctions;
    // How many EnableFrames(FALSE) calls no EnableFrames(TRUE) has matched yet.
    int m_nDisableCount;

    // Automation "GetFrameCount": GetFrameCount().
    long dispGetFrameCount();
    // Automation "CreateFrame": a new frame's dispatch interface (see above).
    IDispatch* dispCreateFrame();
    // Automation "GetFirstFrame": the first frame's dispatch interface, or NULL.
    IDispatch* dispGetFirstFrame();
    // Automation "GetNextFrame": the frame after the one pPrev stands for, or NULL.
    IDispatch* dispGetNextFrame(IDispatch* pPrev);

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

private:
    bool loadNewFrame(AFXFrame* pFrame);
    // ReleaseFrame, with the entry that names pFrame already found (end when none does).
    void releaseFrame(AFXFrame* pFrame, std::vector<AFXFrame*>::iterator entry);
    // FlushFrames, about to release the frame at index releasing: has the memory of the frames
    // released after it fetched meanwhile.
    void fetchAhead(std::size_t releasing) const;
};

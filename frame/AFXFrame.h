// AFXFrame: the program's top-level window. It shows one view at a time out of a browser-like
// history, wears the current view's menu and accelerator table, offers every command to that
// view first, and keeps named state objects for whoever needs to attach data to a frame.
//
// Decisions where the frame's contract leaves a choice:
// - AddView when CreateDefaultView answers NULL: no null view enters the history and AddView
//   answers 0. Views already dropped stay dropped; if the current entry was among them, the
//   last remaining view becomes current and is shown.
// - ShowCurrentView when even a fresh default view cannot be shown: stepping back always ends
//   at the first entry, so a chain of views that fail to show completes however long it is
//   (its depth on the stack is bounded; past a few levels it goes on in a loop). Only the
//   fallback at the first entry, appending a fresh default view, can repeat without end: one
//   chain appends at most kMaxFreshDefaultViews of them per frame. Past that the current view
//   stays current but unshown, the history keeps what it holds and the index stays valid. No
//   view is ever deleted twice.
// - A view that agreed to be left and is still current when the operation gives up (AddView
//   when CreateDefaultView answers NULL, SetView when HideView took the target away) is shown
//   again.
// - A command after which the current view's handling has closed the frame is consumed: the
//   frame is gone and routes nothing further.
// - Views deleted by a nested change (a fallback, or a view calling back into the frame from
//   HideView, ShowView or Throwaway) are recognised by a deletion log, not by their address,
//   so a new view that reuses a deleted one's address is never mistaken for it.
// - OnClose and OnFileClose on an empty history: there is no view to refuse, so the frame is
//   released. (ID_FILE_CLOSE still reaches nothing then: an empty history routes no commands.)
#pragma once

#include "frame/AFXState.h"
#include "frame/AFXView.h"
#include "platform/framework/Afx.h"

#include <map>
#include <string>
#include <vector>

// The framework's standard commands that frames and the application handle.
#ifndef ID_FILE_CLOSE
#define ID_FILE_CLOSE 0xE102
#endif
#ifndef ID_APP_EXIT
#define ID_APP_EXIT 0xE141
#endif

// Resource ID of every frame window: its default menu and accelerator table.
#define IDR_FRAME 128
// Opens a new frame that starts with a copy of this frame's history.
#define ID_NEW_FRAME 56022
// Sent by a view to its frame to install the current view's menu and accelerators again.
#define WM_UPDATEMENU 0xB005

// {00C55AAB-C475-11D3-8255-00105A272B96}
extern const IID IID_AFXFrame;

// A top-level window with a history of views (see above). The history is a list of views
// indexed from 0 (the oldest entry); m_nCurrentView is the index of the view shown.
class AFXFrame : public CFrameWnd {
public:
    // A frame without a window and with an empty history; LoadFrame makes its window.
    AFXFrame();
    // Deletes every view of the history and every state object.
    ~AFXFrame() override;

    // Offers a command to the current view first, then to the frame's own maps (and from there
    // to the application); nonzero once someone handled it. An empty history routes nothing, and
    // routing ends when the view's handling closed the frame (the command is consumed then).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Adds WS_CLIPCHILDREN to the base frame's window style.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The table SetFrameAccelerators installed: the current view's, else the frame's default.
    HACCEL GetDefaultAccelerator() override;

    // The area views are placed in: the client rectangle, origin 0,0.
    virtual void GetViewRect(CRect& rect);
    // A derived frame sets its window title from its current view here; the library never
    // calls it.
    virtual void UpdateFrameTitle() = 0;
    // Shows the current view; when it cannot be shown, falls back to the entry before it, or
    // when it is the first entry, to a fresh default view appended after it. The history must not
    // be empty.
    virtual void ShowCurrentView();
    // Called after a view has been shown and its menu and accelerators installed; does nothing
    // here.
    virtual void InitView();
    // Adds pView (null: a new default view from CreateDefaultView) and shows it. nIndex is the
    // history index at which the view enters: 0 or more drops every entry from that index on,
    // the current view included when nIndex is at or below it; negative means just after the
    // current view, dropping the views ahead of it (the browser's rule). An index past the end
    // means the end. The view is always appended at the end once the dropped entries are gone.
    // Answers 1 when the view was added (the history owns it then), 0 when the current view
    // refused to be left or the window is disabled (the view stays the caller's).
    virtual int AddView(AFXView* pView, int nIndex);
    // Empties the history, deleting every view.
    virtual void FlushViews();
    // SetView(current index + 1).
    virtual int ForwardView();
    // SetView(current index - 1).
    virtual int BackView();
    // Takes pView out of the history and deletes it; a current view is first left for the entry
    // before it (and stays when it refuses or is the first entry). Nothing for a view not in the
    // history.
    virtual void RemoveView(AFXView* pView);
    // Switches to the history entry at index nIndex (0 is the oldest). Answers nIndex when the
    // frame moved there, the current index when nIndex is outside 0 .. count - 1 or the current
    // view refused to be left, and the current index unchanged when nIndex is already current.
    virtual int SetView(int nIndex);
    // Appends pView at the end of the history without showing it or leaving the current view.
    // Answers the current index (unchanged), or -1 for a null view.
    virtual int PushViewWithoutShow(AFXView* pView);
    // For a fresh frame whose history holds only its first (default) view: appends clones of
    // src's later views, in order, without showing them, then switches to src's current index.
    // Answers the current index.
    virtual int CopyHistory(AFXFrame& src);
    // Puts a new menu on the window: the current view's, else the frame's default menu, with
    // AddToMenu's additions; the old menu is destroyed. 1 when a menu is on the window, 0 when no
    // menu could be loaded (the window is left without one).
    virtual int SetFrameMenu();
    // Installs the current view's accelerator table, else the default table.
    virtual void SetFrameAccelerators();
    // Translates a key message through the installed table; nonzero when it became a command.
    virtual int TranslateAcceleratorA(MSG* pMsg);
    // A derived frame answers a new view for itself, made with new; the history owns it.
    virtual AFXView* CreateDefaultView() = 0;
    // The state object stored under name, or NULL.
    virtual AFXState* GetFrameState(std::string name);
    // Stores pState under name; the frame owns it from then on and deletes it with itself. An
    // object stored before under the same name is replaced, not deleted: it is the caller's.
    virtual void SetFrameState(std::string name, AFXState* pState);
    // Whether adding or switching views shows them; the application clears it while a frame
    // starts hidden, and the first AddView sets it again.
    virtual void SetShowInitialView(bool bShow);
    // The current view's index in the history (0 is the oldest; 0 for an empty history).
    virtual int GetViewIndex();
    // The number of views in the history.
    virtual int GetViewCount();
    // Whether the MarkFrameDisabled(true) and MarkFrameDisabled(false) calls do not balance.
    virtual bool IsFrameMarkedDisabled();
    // Counts a disabling (true) or an enabling (false) of the frame by the application.
    virtual void MarkFrameDisabled(bool bMark);
    // Whether the frame's most recent menu loop was a popup menu's (TrackPopupMenu).
    virtual bool IsInTrackPopupMenu();

    // Negative: the current view; past the end: the last view; empty history: NULL.
    AFXView* GetView(int nIndex);

    // Fresh default views that one chain of ShowCurrentView's fallbacks appends per frame, at
    // most (see above).
    static constexpr int kMaxFreshDefaultViews = 16;

protected:
    // Lets a derived frame add items to the menu about to be installed; does nothing here.
    virtual void AddToMenu(CMenu* pMenu);

    // WM_CLOSE: asks the current view to be left (HideView); when it agrees, or the history is
    // empty, the application releases the frame.
    void OnClose();
    // ID_NEW_FRAME: opens a new frame whose history is a copy of this one's.
    void OnNewFrame();
    // WM_CREATE: after the base frame's creation, adds the first view (a default view).
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // WM_ERASEBKGND: views draw the whole client area, so nothing is erased.
    BOOL OnEraseBkgnd(CDC* pDC);
    // WM_DESTROY: takes the menu off the window and destroys it, with the default menu.
    void OnDestroy();
    // ID_FILE_CLOSE: closes the frame as WM_CLOSE does.
    void OnFileClose();
    // WM_ACTIVATE: activation (not minimized) activates the current view (ActivateView) and
    // makes the frame the application's active window.
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    // WM_PALETTECHANGED: when a window of another process realised its palette, every window
    // is repainted.
    void OnPaletteChanged(CWnd* pFocusWnd);
    // WM_ENTERMENULOOP: notes whether the menu loop is a popup menu's.
    void OnEnterMenuLoop(BOOL bIsTrackPopupMenu);
    // WM_EXITMENULOOP: nothing; the note stays until the next menu loop.
    void OnExitMenuLoop(BOOL bIsTrackPopupMenu);
    // WM_UPDATEMENU: installs the current view's menu and accelerators again.
    LRESULT OnUpdateMenu(WPARAM wParam, LPARAM lParam);

    // Automation "GetView": the current view's dispatch interface, with a reference added.
    IDispatch* dispGetView();

    // The menu object on the window, owned by the frame; NULL before the first SetFrameMenu.
    CMenu* m_pFrameMenu;
    // The accelerator table in use (see SetFrameAccelerators).
    HACCEL m_hFrameAccel;
    // True while a popup menu runs for this frame.
    bool m_bInTrackPopupMenu;
    // The history, oldest entry first; the frame owns every view in it.
    std::vector<AFXView*> m_views;
    // The named state objects, owned by the frame.
    std::map<std::string, AFXState*> m_frameStates;
    // The index of the current view in m_views.
    int m_nCurrentView;
    // Whether views are shown when they become current (see SetShowInitialView).
    bool m_bShowInitialView;
    // MarkFrameDisabled(true) calls less MarkFrameDisabled(false) calls.
    int m_nDisabledMarks;

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

private:
    void closeRequest();
    void showWithFallbacks();
};

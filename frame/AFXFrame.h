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

class AFXFrame : public CFrameWnd {
public:
    AFXFrame();
    ~AFXFrame() override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    HACCEL GetDefaultAccelerator() override;

    virtual void GetViewRect(CRect& rect);
    // A derived frame sets its window title from its current view here; the library never
    // calls it.
    virtual void UpdateFrameTitle() = 0;
    virtual void ShowCurrentView();
    virtual void InitView();
    virtual int AddView(AFXView* pView, int nIndex);
    virtual void FlushViews();
    virtual int ForwardView();
    virtual int BackView();
    virtual void RemoveView(AFXView* pView);
    virtual int SetView(int nIndex);
    virtual int PushViewWithoutShow(AFXView* pView);
    virtual int CopyHistory(AFXFrame& src);
    virtual int SetFrameMenu();
    virtual void SetFrameAccelerators();
    virtual int TranslateAcceleratorA(MSG* pMsg);
    // A derived frame answers a new view for itself, made with new; the history owns it.
    virtual AFXView* CreateDefaultView() = 0;
    virtual AFXState* GetFrameState(std::string name);
    virtual void SetFrameState(std::string name, AFXState* pState);
    virtual void SetShowInitialView(bool bShow);
    virtual int GetViewIndex();
    virtual int GetViewCount();
    virtual bool IsFrameMarkedDisabled();
    virtual void MarkFrameDisabled(bool bMark);
    virtual bool IsInTrackPopupMenu();

    // Negative: the current view; past the end: the last view; empty history: NULL.
    AFXView* GetView(int nIndex);

    static constexpr int kMaxFreshDefaultViews = 16;

protected:
    virtual void AddToMenu(CMenu* pMenu);

    void OnClose();
    void OnNewFrame();
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnDestroy();
    void OnFileClose();
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnPaletteChanged(CWnd* pFocusWnd);
    void OnEnterMenuLoop(BOOL bIsTrackPopupMenu);
    void OnExitMenuLoop(BOOL bIsTrackPopupMenu);
    LRESULT OnUpdateMenu(WPARAM wParam, LPARAM lParam);

    IDispatch* dispGetView();

    CMenu* m_pFrameMenu;
    HACCEL m_hFrameAccel;
    bool m_bInTrackPopupMenu;
    std::vector<AFXView*> m_views;
    std::map<std::string, AFXState*> m_frameStates;
    int m_nCurrentView;
    bool m_bShowInitialView;
    int m_nDisabledMarks;

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

private:
    void closeRequest();
    void showWithFallbacks();
};

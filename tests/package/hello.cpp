// The smallest host program: an application, a frame and a view, with the frame's resources.
#include "app/AFXApp.h"
#include "frame/AFXFrame.h"
#include "frame/AFXView.h"
#include "platform/user/Resources.h"

#include <cstdio>

class HelloView : public AFXView {
public:
    explicit HelloView(CWnd* pParent) : AFXView(pParent) {}
    void ActivateView() override {}
    BOOL ShowView(CRect) override { return std::puts("hello from the first view") >= 0; }
    BOOL HideView() override { return TRUE; }
    void RefreshView() override {}
    AFXView* CloneView(CWnd* pNewParent) override { return new HelloView(pNewParent); }
};

class HelloFrame : public AFXFrame {
public:
    AFXView* CreateDefaultView() override { return new HelloView(this); }
    void UpdateFrameTitle() override { SetWindowText("hello"); }
    void InitView() override { UpdateFrameTitle(); }
};

class HelloApp : public AFXApp {
public:
    AFXFrame* CreateFrame() override { return new HelloFrame; }
    BOOL InitInstance() override {
        if (!AFXApp::InitInstance())
            return FALSE;
        // A real program waits for its user; this one picks File > Exit at once.
        return PostMessageA(m_pMainWnd->m_hWnd, WM_COMMAND, ID_APP_EXIT, 0);
    }
} theApp;

AFX_RESOURCES(r) {
    using namespace afx::platform;
    r.menu(IDR_FRAME, {popup("&File", {item("E&xit", ID_APP_EXIT)})});
    r.accelerators(IDR_FRAME, {{FVIRTKEY | FCONTROL, 'Q', ID_APP_EXIT}});
}

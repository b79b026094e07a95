// The smallest host the benchmarks need: a view that shows and hides at once, a frame whose
// default view it is, and an application that makes such frames.
#pragma once

#include "app/AFXApp.h"
#include "frame/AFXFrame.h"
#include "frame/AFXView.h"

namespace afx::bench {

class BenchView : public AFXView {
public:
    explicit BenchView(CWnd* pParent) : AFXView(pParent) {}
    void ActivateView() override {}
    BOOL ShowView(CRect) override { return TRUE; }
    BOOL HideView() override { return TRUE; }
    void RefreshView() override {}
    AFXView* CloneView(CWnd* pNewParent) override { return new BenchView(pNewParent); }
};

class BenchFrame : public AFXFrame {
public:
    AFXView* CreateDefaultView() override { return new BenchView(this); }
    void UpdateFrameTitle() override {}
};

template <class Frame = BenchFrame> class BenchAppOf : public AFXApp {
public:
    AFXFrame* CreateFrame() override { return new Frame; }
};

} // namespace afx::bench

// Frames: one command routed view -> frame -> application through maps of 5 and of 500
// entries, and AddView, BackView and ForwardView on histories of 10 and of 10,000 views. The
// cost of one operation must not grow with the maps or the history. Each pair is measured in
// rounds, its two cases back to back in each, and the program prints the median of the rounds'
// ratios (about 1 when flat).
#include "app/AFXApp.h"
#include "bench/Rounds.h"
#include "frame/AFXFrame.h"
#include "platform/Win32.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Commands the maps hold: the routed one is the last entry of the application's map, where a
// scan of a map would take longest; the frames' maps never hold it.
constexpr UINT kFrameFirst = 41000;
constexpr UINT kAppFirst = 42000;
constexpr UINT kRoutedSmall = kAppFirst + 4;
constexpr UINT kRoutedLarge = kAppFirst + 499;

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
    void OnAny() { ++hits; }
    long hits = 0;
};

class SmallFrame : public BenchFrame {
    DECLARE_MESSAGE_MAP()
};
class LargeFrame : public BenchFrame {
    DECLARE_MESSAGE_MAP()
};

template <class Frame> class BenchApp : public AFXApp {
public:
    AFXFrame* CreateFrame() override { return new Frame; }
    void OnAny() { ++hits; }
    long hits = 0;
};

class SmallApp : public BenchApp<SmallFrame> {
    DECLARE_MESSAGE_MAP()
};
class LargeApp : public BenchApp<LargeFrame> {
    DECLARE_MESSAGE_MAP()
};

// clang-format off
#define E1(base, n) ON_COMMAND((base) + (n), OnAny)
#define E10(b, n) E1(b, n) E1(b, n + 1) E1(b, n + 2) E1(b, n + 3) E1(b, n + 4) E1(b, n + 5) \
    E1(b, n + 6) E1(b, n + 7) E1(b, n + 8) E1(b, n + 9)
#define E100(b, n) E10(b, n) E10(b, n + 10) E10(b, n + 20) E10(b, n + 30) E10(b, n + 40) \
    E10(b, n + 50) E10(b, n + 60) E10(b, n + 70) E10(b, n + 80) E10(b, n + 90)
#define E500(b) E100(b, 0) E100(b, 100) E100(b, 200) E100(b, 300) E100(b, 400)
#define E5(b) E1(b, 0) E1(b, 1) E1(b, 2) E1(b, 3) E1(b, 4)

BEGIN_MESSAGE_MAP(SmallFrame, AFXFrame)
    E5(kFrameFirst)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(LargeFrame, AFXFrame)
    E500(kFrameFirst)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(SmallApp, AFXApp)
    E5(kAppFirst)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(LargeApp, AFXApp)
    E500(kAppFirst)
END_MESSAGE_MAP()
// clang-format on

using afx::bench::compareInRounds;
using afx::bench::nanosPerCall;
using afx::bench::Ratio;

constexpr int kRounds = 9;

// Nanoseconds per command routed from a frame to the application. The process has one
// application at a time, so each measurement makes its own (and its maps are indexed by then).
template <class App> double routeCommand(UINT id) {
    App app;
    AFXFrame* frame = app.GetFrame(nullptr, true);
    if (frame == nullptr)
        std::abort();
    frame->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    double ns = nanosPerCall(
        [&](long n) {
            for (long i = 0; i < n; ++i)
                frame->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
        },
        1'000'000);
    if (app.hits == 0)
        std::abort(); // the command never reached the application
    app.FlushFrames();
    app.ExitInstance();
    return ns;
}

// A registered frame whose history holds n views.
AFXFrame* frameWithHistory(AFXApp& app, int n) {
    AFXFrame* frame = app.GetFrame(nullptr, true);
    if (frame == nullptr)
        return nullptr;
    for (int i = 1; i < n; ++i)
        frame->PushViewWithoutShow(new BenchView(frame));
    return frame;
}

// One AddView in the middle of the history's end: from the next-to-last view, a new view
// replaces the last one; a BackView returns to where the next call starts.
double addView(AFXFrame* frame) {
    frame->SetView(frame->GetViewCount() - 2);
    return nanosPerCall(
        [&](long n) {
            for (long i = 0; i < n; ++i) {
                frame->AddView(new BenchView(frame), -1);
                frame->BackView();
            }
        },
        100'000);
}

// A BackView and a ForwardView in the middle of the history.
double backForward(AFXFrame* frame) {
    frame->SetView(frame->GetViewCount() / 2);
    return nanosPerCall(
        [&](long n) {
            for (long i = 0; i < n; ++i) {
                frame->BackView();
                frame->ForwardView();
            }
        },
        200'000);
}

void routing() {
    compareInRounds(
        "route view->frame->application, 500-entry maps / 5-entry maps", kRounds,
        [] { return routeCommand<LargeApp>(kRoutedLarge); },
        [] { return routeCommand<SmallApp>(kRoutedSmall); }, Ratio::Cost);
}

void histories() {
    SmallApp app;
    AFXFrame* shortHistory = frameWithHistory(app, 10);
    AFXFrame* longHistory = frameWithHistory(app, 10'000);
    if (!shortHistory || !longHistory) {
        std::printf("histories: no frame\n");
        return;
    }
    compareInRounds(
        "AddView, 10000 views / 10 views", kRounds, [&] { return addView(longHistory); },
        [&] { return addView(shortHistory); }, Ratio::Cost);
    compareInRounds(
        "BackView+ForwardView, 10000 views / 10 views", kRounds,
        [&] { return backForward(longHistory); }, [&] { return backForward(shortHistory); },
        Ratio::Cost);
    if (shortHistory->GetViewCount() != 10 || longHistory->GetViewCount() != 10'000)
        std::printf("  (a history changed size)\n");
    app.FlushFrames();
    app.ExitInstance();
}

} // namespace

// The frames need their default menu and accelerators.
AFX_RESOURCES(r) {
    r.menu(IDR_FRAME, {afx::platform::popup("&File", {afx::platform::item("E&xit", ID_APP_EXIT)})});
    r.accelerators(IDR_FRAME, {{FVIRTKEY | FCONTROL, 'Q', ID_APP_EXIT}});
}

int main() {
    std::printf("large / small, median of the rounds' ratios (about 1 when flat)\n");
    routing();
    histories();
    return 0;
}

// Frames: one command routed view -> frame -> application through maps of 5 and of 500
// entries, and AddView, BackView and ForwardView on histories of 10 and of 10,000 views. The
// cost of one operation must not grow with the maps or the history; the program prints the
// ratio of each pair, the median of several rounds (about 1 when flat).
#include "app/AFXApp.h"
#include "frame/AFXFrame.h"
#include "platform/Win32.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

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

template <class App> void routeCommand(benchmark::State& state, UINT id) {
    App app;
    AFXFrame* frame = app.GetFrame(nullptr, true);
    if (frame == nullptr) {
        state.SkipWithError("no frame");
        return;
    }
    frame->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); // map indexes are built on first use
    for (auto _ : state)
        benchmark::DoNotOptimize(frame->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
    if (app.hits == 0)
        state.SkipWithError("the command never reached the application");
    app.ExitInstance();
}

void BM_Route5(benchmark::State& state) {
    routeCommand<SmallApp>(state, kRoutedSmall);
}
void BM_Route500(benchmark::State& state) {
    routeCommand<LargeApp>(state, kRoutedLarge);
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
// replaces the last one; a BackView returns to where the next round starts.
void BM_AddView(benchmark::State& state) {
    SmallApp app;
    const int n = int(state.range(0));
    AFXFrame* frame = frameWithHistory(app, n);
    if (frame == nullptr) {
        state.SkipWithError("no frame");
        return;
    }
    frame->SetView(n - 2);
    for (auto _ : state) {
        frame->AddView(new BenchView(frame), -1);
        frame->BackView();
    }
    if (frame->GetViewCount() != n)
        state.SkipWithError("the history changed size");
    app.ExitInstance();
}

// A BackView and a ForwardView in the middle of the history.
void BM_BackForward(benchmark::State& state) {
    SmallApp app;
    const int n = int(state.range(0));
    AFXFrame* frame = frameWithHistory(app, n);
    if (frame == nullptr) {
        state.SkipWithError("no frame");
        return;
    }
    frame->SetView(n / 2);
    for (auto _ : state) {
        frame->BackView();
        frame->ForwardView();
    }
    app.ExitInstance();
}

constexpr int kRepetitions = 7;

BENCHMARK(BM_Route5)->Repetitions(kRepetitions);
BENCHMARK(BM_Route500)->Repetitions(kRepetitions);
BENCHMARK(BM_AddView)->Arg(10)->Arg(10000)->Repetitions(kRepetitions);
BENCHMARK(BM_BackForward)->Arg(10)->Arg(10000)->Repetitions(kRepetitions);

// Keeps the median of every benchmark's rounds, by name without the repetition suffix.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name != "median")
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            medians[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

void printRatio(const MedianReporter& r, const char* what, const std::string& large,
                const std::string& small) {
    auto l = r.medians.find(large);
    auto s = r.medians.find(small);
    if (l == r.medians.end() || s == r.medians.end() || s->second <= 0) {
        std::printf("%s: not measured\n", what);
        return;
    }
    std::printf("%s: %.2f (%.1f ns / %.1f ns)\n", what, l->second / s->second, l->second,
                s->second);
}

} // namespace

// The frames need their default menu and accelerators.
AFX_RESOURCES(r) {
    r.menu(IDR_FRAME, {afx::platform::popup("&File", {afx::platform::item("E&xit", ID_APP_EXIT)})});
    r.accelerators(IDR_FRAME, {{FVIRTKEY | FCONTROL, 'Q', ID_APP_EXIT}});
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nmedian of %d rounds, large / small (about 1 when flat):\n", kRepetitions);
    printRatio(reporter, "route view->frame->application, 500-entry maps / 5-entry maps",
               "BM_Route500", "BM_Route5");
    printRatio(reporter, "AddView, 10000 views / 10 views", "BM_AddView/10000", "BM_AddView/10");
    printRatio(reporter, "BackView+ForwardView, 10000 views / 10 views", "BM_BackForward/10000",
               "BM_BackForward/10");
    return 0;
}

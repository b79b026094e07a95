// What a window costs to destroy, at 100 and at 10,000 windows alive: the cost of destroying
// one must be what that window owns, not grow with the number of windows around it. Measured
// for plain top-level windows, for the children of one parent, and for frames
// (AFXApp::GetFrame ... FlushFrames), the two sizes interleaved in rounds; with Qt 5 found,
// creating and destroying 100 windows is compared with creating and deleting 100 offscreen
// QWidgets.
#include "bench/BenchHost.h"
#include "bench/Rounds.h"
#include "frame/AFXFrame.h"
#include "platform/Win32.h"

#ifdef AFX_BENCH_HAVE_QT
#include <QApplication>
#include <QWidget>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using afx::bench::compareInRounds;
using afx::bench::Ratio;

namespace {

constexpr int kSmall = 100;
constexpr int kLarge = 10'000;

double nanosSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

std::vector<HWND> createWindows(int n) {
    std::vector<HWND> windows;
    windows.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        windows.push_back(CreateWindowExA(0, "LifetimeBenchWnd", "w", WS_OVERLAPPEDWINDOW, 0, 0,
                                          100, 100, nullptr, nullptr, nullptr, nullptr));
    return windows;
}

// Nanoseconds per window to destroy n windows (made beforehand, not timed); batches of a small
// n are repeated so that each side of a round takes a comparable time.
double destroyWindows(int n, int batches) {
    double total = 0;
    for (int b = 0; b < batches; ++b) {
        std::vector<HWND> windows = createWindows(n);
        auto start = std::chrono::steady_clock::now();
        for (HWND h : windows)
            DestroyWindow(h);
        total += nanosSince(start);
    }
    return total / (double(n) * batches);
}

// Nanoseconds per child to destroy a parent with n children (made beforehand, not timed).
double destroyChildren(int n, int batches) {
    double total = 0;
    for (int b = 0; b < batches; ++b) {
        HWND parent = CreateWindowExA(0, "LifetimeBenchWnd", "parent", WS_OVERLAPPEDWINDOW, 0, 0,
                                      100, 100, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < n; ++i)
            CreateWindowExA(0, "LifetimeBenchWnd", "child", WS_CHILD, 0, 0, 10, 10, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), nullptr, nullptr);
        auto start = std::chrono::steady_clock::now();
        DestroyWindow(parent);
        total += nanosSince(start);
    }
    return total / (double(n) * batches);
}

using afx::bench::BenchFrame;
using afx::bench::BenchView;

class BenchApp : public AFXApp {
public:
    AFXFrame* CreateFrame() override { return new BenchFrame; }
};

// Nanoseconds per frame for FlushFrames over n frames (made beforehand, not timed).
double flushFrames(BenchApp& app, int n, int batches) {
    double total = 0;
    for (int b = 0; b < batches; ++b) {
        for (int i = 0; i < n; ++i)
            if (!app.GetFrame(nullptr, false))
                std::abort();
        auto start = std::chrono::steady_clock::now();
        app.FlushFrames();
        total += nanosSince(start);
    }
    return total / (double(n) * batches);
}

LRESULT CALLBACK plainProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

// On a desktop session the runtime directory is a tmpfs; /dev/shm is one where it exists, so the
// desktop records the windows publish cost here what they cost there.
std::string makeRuntimeDir() {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/afxbench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    std::string dir = pattern;
    std::printf("runtime directory under %s\n", base.c_str());
    std::filesystem::create_directories(dir + "/runtime");
    std::filesystem::permissions(dir + "/runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir + "/runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    return dir;
}

} // namespace

// The frames need their default menu and accelerators.
AFX_RESOURCES(r) {
    r.menu(IDR_FRAME, {afx::platform::popup("&File", {afx::platform::item("E&xit", ID_APP_EXIT)})});
    r.accelerators(IDR_FRAME, {{FVIRTKEY | FCONTROL, 'Q', ID_APP_EXIT}});
}

int main(int argc, char** argv) {
    std::string dir = makeRuntimeDir();
    WNDCLASS wc{};
    wc.lpfnWndProc = &plainProc;
    wc.lpszClassName = "LifetimeBenchWnd";
    RegisterClassA(&wc);

    // Groups may be named on the command line (windows, children, frames, qt); all run
    // otherwise.
    auto wanted = [&](const char* group) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == group)
                return true;
        return false;
    };
    std::printf("cost at %d / cost at %d per window (about 1 when each destroy costs what the "
                "window owns); the machine may be shared, so read the medians\n",
                kLarge, kSmall);
    if (wanted("windows"))
        compareInRounds(
            "DestroyWindow, per window", 5, [] { return destroyWindows(kLarge, 1); },
            [] { return destroyWindows(kSmall, kLarge / kSmall / 4); }, Ratio::Cost);
    if (wanted("children"))
        compareInRounds(
            "DestroyWindow of a parent, per child", 5, [] { return destroyChildren(kLarge, 1); },
            [] { return destroyChildren(kSmall, kLarge / kSmall / 4); }, Ratio::Cost);
    if (wanted("frames")) {
        BenchApp app;
        compareInRounds(
            "FlushFrames, per frame", 7, [&] { return flushFrames(app, kLarge, 1); },
            [&] { return flushFrames(app, kSmall, kLarge / kSmall / 10); }, Ratio::Cost);
        app.ExitInstance();
    }

#ifdef AFX_BENCH_HAVE_QT
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication qtApp(qtArgc, argv);
    std::printf("\nQt time / afxkit time (above 1: afxkit is faster)\n");
    if (wanted("qt"))
        compareInRounds(
            "create + destroy, 100 windows / Qt offscreen QWidget", 15,
            [] {
                auto start = std::chrono::steady_clock::now();
                for (HWND h : createWindows(kSmall))
                    DestroyWindow(h);
                return nanosSince(start) / kSmall;
            },
            [] {
                auto start = std::chrono::steady_clock::now();
                std::vector<QWidget*> widgets;
                widgets.reserve(kSmall);
                for (int i = 0; i < kSmall; ++i) {
                    widgets.push_back(new QWidget);
                    widgets.back()->setWindowTitle("w");
                    widgets.back()->resize(100, 100);
                }
                for (QWidget* w : widgets)
                    delete w;
                return nanosSince(start) / kSmall;
            });
#else
    (void)wanted;
#endif
    std::filesystem::remove_all(dir);
    return 0;
}

// Message dispatch against Qt 5, each goal's candidate and baseline interleaved in rounds:
// - a message sent on the window's own thread and handled by its message map, against
//   QCoreApplication::sendEvent to a QObject whose event() takes it;
// - a command routed view -> frame -> application, against the same sendEvent;
// - a message sent to a window of another thread, against a blocking queued call;
// - messages posted and run by the loop, on one thread and across threads, against posted
//   events.
// Every line prints baseline time / afxkit time: above 1 afxkit is faster.
#include "bench/BenchHost.h"
#include "bench/Rounds.h"
#include "frame/AFXFrame.h"
#include "platform/Win32.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <semaphore>
#include <string>
#include <thread>

using afx::bench::compareInRounds;
using afx::bench::nanosPerCall;

namespace {

// WM_APP starts the range Win32 leaves to applications, so the system sends nothing of its own
// with this number.
constexpr UINT WM_PING = WM_APP + 1;
constexpr UINT kRoutedCommand = 42004;
constexpr int kRounds = 15;
constexpr long kSends = 400'000;
constexpr long kCrossSends = 20'000;
// Each measurement queues a whole batch of this size and waits until it has run, so the figure per
// message covers both posting and running.
constexpr long kPosts = 2'000;

// Qt keeps the types below QEvent::User for itself, so a custom event has to start there or above.
const QEvent::Type kPingEvent = QEvent::Type(QEvent::User + 1);

// The afxkit side: a window whose message map answers WM_PING.
class PingWnd : public CWnd {
public:
    long hits = 0;
    LRESULT OnPing(WPARAM wParam, LPARAM) {
        ++hits;
        // The answer is never 0 for the values sent here, which lets the sender tell a handled
        // message from one that fell through to default handling.
        return LRESULT(wParam + 1);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PingWnd, CWnd)
ON_MESSAGE(WM_PING, OnPing)
END_MESSAGE_MAP()

// The Qt side: an object whose event() takes the ping event.
class PingObject : public QObject {
public:
    long hits = 0;
    // Stays null where events are sent on the same thread: nobody waits there, and event() then
    // only counts.
    std::binary_semaphore* done = nullptr;
    long expected = 0;
    bool event(QEvent* e) override {
        // The base must see every other type. Functors queued with invokeMethod arrive as events
        // too, and QObject::event is what runs them; swallowing them here would leave those
        // lambdas unexecuted.
        if (e->type() != kPingEvent)
            return QObject::event(e);
        // Equality, not "at least", gives exactly one release per batch, which is all a binary
        // semaphore can hold. With expected = 2000, the event that raises hits from 1999 to 2000
        // signals.
        if (++hits == expected && done)
            done->release();
        return true;
    }
};

using afx::bench::BenchFrame;
using afx::bench::BenchView;

class BenchApp : public AFXApp {
public:
    AFXFrame* CreateFrame() override { return new BenchFrame; }
    void OnRouted() { ++hits; }
    long hits = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BenchApp, AFXApp)
ON_COMMAND(kRoutedCommand, OnRouted)
END_MESSAGE_MAP()

// The window of another thread: a plain procedure that counts, and signals the last of a run
// of posted messages.
std::atomic<long> g_crossHits{0};
// Zero until a posted batch sets it. The count after an increment is at least 1, so the plain
// cross-thread sends that come first never release the semaphore.
long g_crossExpected = 0;
std::binary_semaphore g_crossDone{0};

LRESULT CALLBACK crossProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PING) {
        // fetch_add returns the old value, hence the + 1: in a batch of 2000 the last message
        // reads 1999 and matches. Relaxed order is enough for the count, since the semaphore
        // orders what the waiting thread sees afterwards.
        if (g_crossHits.fetch_add(1, std::memory_order_relaxed) + 1 == g_crossExpected)
            g_crossDone.release();
        return LRESULT(wParam + 1);
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

// Shares the counter with crossProc but never signals: its callers either send synchronously or
// drain the queue themselves. What it leaves in the counter does no harm, because each
// cross-thread batch starts by resetting it.
LRESULT CALLBACK countProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PING) {
        g_crossHits.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

void registerClasses() {
    // One structure serves three registrations, with only the procedure and the name replaced in
    // between. The first class takes the framework's window procedure, which PingWnd needs for its
    // message map to be consulted; the other two bypass the framework.
    WNDCLASS wc{};
    wc.lpfnWndProc = AfxGetAfxWndProc();
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = "DispatchBenchWnd";
    AfxRegisterClass(&wc);
    wc.lpfnWndProc = &crossProc;
    wc.lpszClassName = "DispatchBenchCross";
    RegisterClassA(&wc);
    wc.lpfnWndProc = &countProc;
    wc.lpszClassName = "DispatchBenchCount";
    RegisterClassA(&wc);
}

// The baseline of the same-thread comparisons: Qt's sendEvent to an object whose event()
// override handles the event.
double qtSendEvent(PingObject& object) {
    return nanosPerCall(
        [&](long n) {
            // sendEvent does not take ownership, so a single event on the stack serves the whole
            // run and no allocation enters the baseline. Posted events differ: they need a new
            // heap object each.
            QEvent ev(kPingEvent);
            for (long i = 0; i < n; ++i)
                QCoreApplication::sendEvent(&object, &ev);
        },
        kSends);
}

void sameThreadSend() {
    PingWnd wnd;
    if (!wnd.CreateEx(0, "DispatchBenchWnd", "ping", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr,
                      0)) {
        std::printf("same-thread send: no window\n");
        return;
    }
    PingObject object;
    HWND hwnd = wnd.m_hWnd;
    compareInRounds(
        "same-thread SendMessageA, message map / Qt sendEvent", kRounds,
        [&] {
            return nanosPerCall(
                [&](long n) {
                    LRESULT sum = 0;
                    for (long i = 0; i < n; ++i)
                        sum += SendMessageA(hwnd, WM_PING, WPARAM(i), 0);
                    // The answers are i + 1, so n = 4 gives 1 + 2 + 3 + 4 = 10. A sum of 0 means
                    // no send was answered by OnPing, and the timing would be meaningless.
                    if (sum == 0)
                        std::abort();
                },
                kSends);
        },
        [&] { return qtSendEvent(object); });
    if (wnd.hits == 0 || object.hits == 0)
        std::printf("  (a side never ran)\n");
    wnd.DestroyWindow();

    // The platform's share of it: the same send to a window with a plain procedure.
    HWND plain = CreateWindowExA(0, "DispatchBenchCount", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    // Same message and same baseline as above, but without CWnd and its map; the gap between the
    // two printed ratios is what the framework adds.
    compareInRounds(
        "  (same-thread SendMessageA, plain procedure / Qt sendEvent)", kRounds,
        [&] {
            return nanosPerCall(
                [&](long n) {
                    for (long i = 0; i < n; ++i)
                        SendMessageA(plain, WM_PING, WPARAM(i), 0);
                },
                kSends);
        },
        [&] { return qtSendEvent(object); });
    DestroyWindow(plain);
}

void commandRouting() {
    BenchApp app;
    AFXFrame* frame = app.GetFrame(nullptr, true);
    if (!frame) {
        std::printf("command routing: no frame\n");
        return;
    }
    PingObject object;
    compareInRounds(
        "command routed view->frame->application / Qt sendEvent", kRounds,
        [&] {
            return nanosPerCall(
                [&](long n) {
                    for (long i = 0; i < n; ++i)
                        frame->OnCmdMsg(kRoutedCommand, CN_COMMAND, nullptr, nullptr);
                },
                kSends);
        },
        [&] { return qtSendEvent(object); });
    // The first comparison calls OnCmdMsg directly; this one also pays for the send and for
    // unpacking WM_COMMAND. The command fits in the low word of wParam, so the high word (the
    // notification code) is 0 and, with lParam 0, it reads as a menu command.
    HWND hFrame = frame->m_hWnd;
    compareInRounds(
        "WM_COMMAND sent to the frame, routed to the app / Qt sendEvent", kRounds,
        [&] {
            return nanosPerCall(
                [&](long n) {
                    for (long i = 0; i < n; ++i)
                        SendMessageA(hFrame, WM_COMMAND, kRoutedCommand, 0);
                },
                kSends);
        },
        [&] { return qtSendEvent(object); });
    if (app.hits == 0)
        std::printf("  (the command never reached the application)\n");
    app.FlushFrames();
    app.ExitInstance();
}

// A thread that owns a window of `cls` and runs its message loop until WM_QUIT.
class LoopThread {
public:
    // The thread starts in the body, not in the initializer list: thread_ is declared first, so
    // the default initializers of threadId_ and hwnd_ would otherwise run after the start and
    // could overwrite what the thread stored.
    explicit LoopThread(const char* cls) {
        std::binary_semaphore ready{0};
        thread_ = std::thread([&] {
            threadId_ = GetCurrentThreadId();
            hwnd_ = CreateWindowExA(0, cls, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
            ready.release();
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
            DestroyWindow(hwnd_);
        });
        // Waits until the window exists. This also publishes threadId_ and hwnd_ to the creating
        // thread, which reads them without a lock, and keeps the local semaphore alive while the
        // lambda refers to it.
        ready.acquire();
    }
    ~LoopThread() {
        // WM_QUIT makes GetMessageA return 0, which ends the loop; the window is then destroyed on
        // the thread that created it, as Win32 requires, before join returns.
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;
    HWND hwnd() const { return hwnd_; }

private:
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND hwnd_ = nullptr;
};

void crossThread() {
    LoopThread loop("DispatchBenchCross");
    QThread qtThread;
    auto* worker = new PingObject;
    // Queued calls and posted events for the worker now run in qtThread's event loop, which
    // QThread's default run() provides. An object with a parent could not be moved.
    worker->moveToThread(&qtThread);
    qtThread.start();
    compareInRounds(
        "cross-thread SendMessageA / Qt BlockingQueuedConnection", kRounds,
        [&] {
            return nanosPerCall(
                [&](long n) {
                    for (long i = 0; i < n; ++i)
                        SendMessageA(loop.hwnd(), WM_PING, WPARAM(i), 0);
                },
                kCrossSends);
        },
        [&] {
            return nanosPerCall(
                [&](long n) {
                    for (long i = 0; i < n; ++i)
                        QMetaObject::invokeMethod(
                            worker, [worker] { ++worker->hits; }, Qt::BlockingQueuedConnection);
                },
                kCrossSends);
        });

    std::binary_semaphore qtDone{0};
    // Set only now, when every blocking call has returned and the worker is idle, so no event() is
    // reading the pointer.
    worker->done = &qtDone;
    compareInRounds(
        "posted across threads and run by the loop / Qt postEvent", kRounds,
        [&] {
            return nanosPerCall(
                [&](long n) {
                    // The counter and the target must be set before the first post, as the other
                    // thread may handle it at once. The previous batch is finished by then,
                    // because its acquire waited for the last message.
                    g_crossHits = 0;
                    g_crossExpected = n;
                    for (long i = 0; i < n; ++i)
                        PostMessageA(loop.hwnd(), WM_PING, 0, 0);
                    g_crossDone.acquire();
                },
                kPosts);
        },
        [&] {
            return nanosPerCall(
                [&](long n) {
                    // The reset runs on the worker's own thread, so hits and expected are touched
                    // by one thread only, and blocking guarantees it is done before the first
                    // event is posted. This one extra round trip is spread over the batch.
                    QMetaObject::invokeMethod(
                        worker,
                        [worker, n] {
                            worker->hits = 0;
                            worker->expected = n;
                        },
                        Qt::BlockingQueuedConnection);
                    for (long i = 0; i < n; ++i)
                        QCoreApplication::postEvent(worker, new QEvent(kPingEvent));
                    qtDone.acquire();
                },
                kPosts);
        });
    // The thread must have ended before the worker is deleted from here; otherwise its loop could
    // still be delivering to the object.
    qtThread.quit();
    qtThread.wait();
    delete worker;
}

void postAndLoop() {
    HWND hwnd = CreateWindowExA(0, "DispatchBenchCount", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    PingObject object;
    compareInRounds(
        "posted on one thread and run by the loop / Qt postEvent", kRounds,
        [&] {
            return nanosPerCall(
                [&](long n) {
                    for (long i = 0; i < n; ++i)
                        PostMessageA(hwnd, WM_PING, 0, 0);
                    MSG msg;
                    // PeekMessageA returns FALSE on an empty queue, so the loop ends once the
                    // batch has run; GetMessageA would block there instead.
                    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                        DispatchMessageA(&msg);
                },
                kPosts);
        },
        [&] {
            return nanosPerCall(
                [&](long n) {
                    for (long i = 0; i < n; ++i)
                        QCoreApplication::postEvent(&object, new QEvent(kPingEvent));
                    // Without arguments this delivers everything posted to objects of the calling
                    // thread, so no event loop has to run. Qt deletes each event after delivery.
                    QCoreApplication::sendPostedEvents();
                },
                kPosts);
        });
    DestroyWindow(hwnd);
}

std::string makeRuntimeDir() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/afxbench-XXXXXX";
    if (!::mkdtemp(pattern))
        std::abort();
    std::string dir = pattern;
    std::filesystem::create_directories(dir + "/runtime");
    // Replaces the mode with owner-only access (0700), which the XDG specification demands of a
    // runtime directory.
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
    // Comes first so that the environment already points at the private directory when Qt and the
    // platform start up.
    std::string dir = makeRuntimeDir();
    // Qt is shown only the program name, so the group names stay untouched in argv.
    // QCoreApplication keeps a reference to this variable, which therefore has to outlive it.
    int qtArgc = 1;
    QCoreApplication qtApp(qtArgc, argv);
    registerClasses();
    std::printf("baseline time / afxkit time (above 1: afxkit is faster); the machine may be "
                "shared, so read the medians, not single rounds\n");
    // Groups may be named on the command line (same, command, cross, post); all run otherwise.
    auto wanted = [&](const char* group) {
        // Several names may be combined, as in "same post". A name that matches no group selects
        // nothing, and only the heading is printed.
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == group)
                return true;
        return false;
    };
    if (wanted("same"))
        sameThreadSend();
    if (wanted("command"))
        commandRouting();
    if (wanted("cross"))
        crossThread();
    if (wanted("post"))
        postAndLoop();
    std::filesystem::remove_all(dir);
    return 0;
}

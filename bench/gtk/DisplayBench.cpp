// Latencies on a real X server, afxkit's GTK backend against GTK 4 used directly in the same
// process (a plain GTK window on the same display thread):
//   - a key press injected into the X server (XTest) until the WM_KEYDOWN handler runs, against
//     until a GTK key handler runs;
//   - InvalidateRect until the new pixels are on the X server, against gtk_widget_queue_draw of
//     a drawing area until its pixels are there;
//   - exec until the first frame is on the X server: this binary started again as a program
//     that opens one afxkit window and paints it, against one that does the same with GTK.
// Rounds of the two alternate; the medians and their ratio are printed. Needs DISPLAY (run it
// under scripts/test-gtk.sh's kind of Xvfb or on a desktop).
#include "platform/Win32.h"
#include "platform/backend/Backend.h"
#include "platform/backend/gtk/DisplayThread.h"
#include "platform/backend/gtk/GtkBackend.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Without arguments main opens an afxkit window and a GTK window, runs the key and paint rounds on
// them, destroys both, and then times program starts by spawning this same binary with a flag that
// turns it into one of two one-window programs. Key handlers report through atomics that main
// clears before each press and then polls. Painting is judged from outside: main stores a colour,
// asks for a redraw and reads a pixel back over its own X connection until that colour shows. The
// windows must be gone before the starts are timed, since those watch a point near the top left of
// the root window.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace gtk = afx::platform::gtk;

// Odd, so the median is a real middle sample: index 20 of 41.
constexpr int kRounds = 41;
constexpr int kWidth = 200, kHeight = 150;

std::atomic<bool> afxKeySeen{false};
// Laid out as 0xRRGGBB, the form pixelAt returns, so the two can be compared directly.
std::atomic<std::uint32_t> afxColour{0x000000};

LRESULT CALLBACK benchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // wParam holds a virtual key code, which is 'A' for that key whether or not Shift is down.
    if (message == WM_KEYDOWN && wParam == 'A')
        afxKeySeen = true;
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; without it WM_PAINT would keep coming back.
        HDC dc = BeginPaint(hwnd, &ps);
        std::uint32_t c = afxColour;
        // RGB puts red in the low byte, so the channels are taken apart first: 0xC04010 becomes
        // the COLORREF 0x1040C0.
        HBRUSH brush = CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The peer: a GTK window whose drawing area fills itself with a colour, made and driven on the
// display thread.
struct Peer {
    // GTK calls belong on one thread, so main touches these widgets only inside callables handed
    // to the display thread.
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    // Written by main and read in peerDraw on the display thread, hence atomic.
    std::atomic<std::uint32_t> colour{0x000000};
    std::atomic<bool> keySeen{false};
};

void peerDraw(GtkDrawingArea*, cairo_t* cr, int, int, gpointer data) {
    std::uint32_t c = static_cast<Peer*>(data)->colour;
    // Cairo takes channels from 0 to 1: 0xC0 is 192 / 255, about 0.753. It must come back as 192
    // on the screen, because pixelAt's result is compared exactly.
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         (c & 0xFF) / 255.0);
    cairo_paint(cr);
}

gboolean peerKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer data) {
    // Unlike the virtual key on the other side, a keyval depends on modifiers: with Shift or Caps
    // Lock on it would be GDK_KEY_A and would not count.
    if (keyval == GDK_KEY_a)
        static_cast<Peer*>(data)->keySeen = true;
    return TRUE;
}

// Each call is a round trip to the X server. A null image gives 0xFFFFFFFF, which no masked 24-bit
// colour can equal, so polling callers take it as "not there yet".
std::uint32_t pixelAt(Display* x, Window window, int px, int py) {
    XImage* image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFF;
    // Drops the top byte, which may hold alpha or padding.
    std::uint32_t pixel = std::uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// Handles what is queued and returns without blocking, so polling loops can call it between looks
// at a flag or a pixel.
void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Sorts a copy, leaving the caller's samples in order. Needs at least one sample; an even count
// would give the upper of the two middle ones.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double micros(Clock::time_point since) {
    return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

constexpr std::uint32_t kFirstFrame = 0x10C040;

// The program whose first frame is timed: one window at the top left, filled with kFirstFrame.
int firstFrameAfxkit() {
    // Set before the window exists, so that its very first paint already has the awaited colour.
    afxColour = kFirstFrame;
    std::string problem;
    if (!afx::platform::selectBackend("gtk", problem))
        return 1;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &benchProc;
    wc.lpszClassName = "FirstFrame";
    RegisterClassA(&wc);
    CreateWindowExA(0, "FirstFrame", "first", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth,
                    kHeight, nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}

int firstFrameGtk() {
    gtk_init();
    Peer peer;
    peer.colour = kFirstFrame;
    peer.window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(peer.window), kWidth, kHeight);
    peer.area = gtk_drawing_area_new();
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(peer.area), peerDraw, &peer, nullptr);
    gtk_window_set_child(GTK_WINDOW(peer.window), peer.area);
    gtk_widget_set_visible(peer.window, TRUE);
    // Nothing quits this loop: the parent ends the process with SIGTERM, and until then peer stays
    // alive on this stack frame.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}

// From exec until the program's first frame is on the screen, in microseconds; 0 on failure.
double timeFirstFrame(Display* x, const char* which) {
    char self[] = "/proc/self/exe";
    std::string argument = which;
    char* argv[] = {self, argument.data(), nullptr};
    // The child's window id is unknown here, so the root window is read instead; its image
    // includes the windows lying over that point.
    Window root = DefaultRootWindow(x);
    auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return 0;
    double took = 0;
    // After ten seconds without the colour, took stays 0.
    while (micros(start) < 10e6) {
        if (pixelAt(x, root, 20, 20) == kFirstFrame) {
            took = micros(start);
            break;
        }
        // Limits the polling error to roughly this pause and leaves the processor to the starting
        // child.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // A frame left over from this child would end the next timing at once, so wait until the
    // colour is gone, at most 20 seconds counted from the spawn.
    while (pixelAt(x, root, 20, 20) == kFirstFrame && micros(start) < 20e6)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return took;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--first-frame-afxkit")
        return firstFrameAfxkit();
    if (argc > 1 && std::string(argv[1]) == "--first-frame-gtk")
        return firstFrameGtk();
    std::string problem;
    if (!afx::platform::selectBackend("gtk", problem)) {
        std::fprintf(stderr, "bench_gtk: %s\n", problem.c_str());
        return 1;
    }
    gtk::DisplayThread* display = gtk::DisplayThread::open(problem);
    Display* x = XOpenDisplay(nullptr);
    if (!display || !x) {
        std::fprintf(stderr, "bench_gtk: no X display\n");
        return 1;
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = &benchProc;
    wc.lpszClassName = "DisplayBench";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "DisplayBench", "afxkit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    Peer peer;
    display->run([&] {
        peer.window = gtk_window_new();
        gtk_window_set_title(GTK_WINDOW(peer.window), "direct");
        gtk_window_set_default_size(GTK_WINDOW(peer.window), kWidth, kHeight);
        peer.area = gtk_drawing_area_new();
        gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(peer.area), peerDraw, &peer, nullptr);
        gtk_window_set_child(GTK_WINDOW(peer.window), peer.area);
        GtkEventController* keys = gtk_event_controller_key_new();
        g_signal_connect(keys, "key-pressed", G_CALLBACK(peerKey), &peer);
        // The window takes ownership of the controller here.
        gtk_widget_add_controller(peer.window, keys);
        gtk_widget_set_visible(peer.window, TRUE);
    });

    // Both windows mapped, side by side (no window manager moves them here).
    gtk::ShownWindow shown;
    Window peerXid = 0;
    // At least two seconds of tries, 400 times 5 ms. The surface, and with it the X id, may not
    // exist on the first passes.
    for (int i = 0; i < 400 && !(shown.xid && peerXid); ++i) {
        pump();
        gtk::describeWindow(hwnd, shown);
        display->run([&] {
            if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(peer.window)))
                peerXid = gdk_x11_surface_get_xid(surface);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!shown.xid || !peerXid) {
        std::fprintf(stderr, "bench_gtk: the windows did not appear\n");
        return 1;
    }
    // The afxkit window was asked for at x 0 with a width of 200, so 400 keeps the two from
    // overlapping; a covered window could not be read back reliably.
    XMoveWindow(x, peerXid, 400, 0);
    XSync(x, False);
    for (int i = 0; i < 40; ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // XTest injects keycodes, so the keysym is looked up in the server's current keyboard mapping.
    KeyCode keyA = XKeysymToKeycode(x, XK_a);
    // Gives the window pointer and focus, injects a press and release, and returns the time taken
    // just before the injection, so the settling is not measured.
    auto press = [&](Window over, int px, int py) {
        XWarpPointer(x, None, over, 0, 0, 0, 0, px, py);
        XSetInputFocus(x, over, RevertToPointerRoot, CurrentTime);
        XSync(x, False);
        // Let the window take the focus before the clock starts.
        for (int i = 0; i < 4; ++i) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        auto start = Clock::now();
        // The last argument is a delay, and CurrentTime is 0, so the event is sent without one.
        // The release keeps the key from repeating and makes the next round a fresh press.
        XTestFakeKeyEvent(x, keyA, True, CurrentTime);
        XTestFakeKeyEvent(x, keyA, False, CurrentTime);
        // Xlib buffers requests; without the flush the events could sit in this process while the
        // clock runs.
        XFlush(x);
        return start;
    };

    std::vector<double> keyOurs, keyTheirs, paintOurs, paintTheirs;
    for (int round = 0; round < kRounds; ++round) {
        afxKeySeen = false;
        auto start = press(Window(shown.xid), 50, shown.clientY + 50);
        while (!afxKeySeen) {
            if (!afx::platform::waitMessageFor(1000))
                break;
            pump();
        }
        keyOurs.push_back(micros(start));
        // Clears what is still queued, such as the key release, before the next measurement.
        pump();

        peer.keySeen = false;
        start = press(peerXid, 50, 50);
        // The handler runs on the display thread, so this thread only watches the flag, for at
        // most two seconds.
        for (auto until = Clock::now() + std::chrono::seconds(2); !peer.keySeen;) {
            if (Clock::now() > until) {
                std::fprintf(stderr, "bench_gtk: the GTK window got no key\n");
                return 1;
            }
            std::this_thread::yield();
        }
        keyTheirs.push_back(micros(start));

        // Alternates so that the previous round's pixels never match already: round 0 waits for
        // 0xC04010, round 1 for 0x2060A0.
        std::uint32_t colour = (round % 2) ? 0x2060A0 : 0xC04010;
        afxColour = colour;
        start = Clock::now();
        InvalidateRect(hwnd, nullptr, FALSE);
        // WM_PAINT is dispatched by this thread, so without the pump the colour would never
        // arrive.
        while (pixelAt(x, Window(shown.xid), 20, shown.clientY + 20) != colour)
            pump();
        paintOurs.push_back(micros(start));

        // Stored before the redraw is posted, so the draw it causes sees the new colour.
        peer.colour = colour;
        start = Clock::now();
        // The time includes handing the call over to the display thread.
        display->post([&] { gtk_widget_queue_draw(peer.area); });
        while (pixelAt(x, peerXid, 20, 20) != colour)
            std::this_thread::yield();
        paintTheirs.push_back(micros(start));
    }

    // Above 1 means afxkit took longer: 300 us against 200 us prints 1.50.
    std::printf("key press in the X server -> WM_KEYDOWN handler / -> GTK key handler: %.2f "
                "(median of %d rounds; %.0f us / %.0f us)\n",
                median(keyOurs) / median(keyTheirs), kRounds, median(keyOurs), median(keyTheirs));
    std::printf("InvalidateRect -> pixels on the X server / gtk_widget_queue_draw -> pixels: %.2f "
                "(median of %d rounds; %.0f us / %.0f us)\n",
                median(paintOurs) / median(paintTheirs), kRounds, median(paintOurs),
                median(paintTheirs));

    // This window lies over the point that timeFirstFrame watches, so it has to go first; the
    // pumping below gives both windows 200 ms to disappear.
    DestroyWindow(hwnd);
    display->run([&] { gtk_window_destroy(GTK_WINDOW(peer.window)); });
    for (int i = 0; i < 40; ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    constexpr int kStarts = 7;
    std::vector<double> startOurs, startTheirs;
    for (int round = 0; round < kStarts; ++round) {
        startOurs.push_back(timeFirstFrame(x, "--first-frame-afxkit"));
        startTheirs.push_back(timeFirstFrame(x, "--first-frame-gtk"));
    }
    // Samples are in microseconds, so dividing by 1000 gives the milliseconds printed.
    std::printf("exec -> first frame on the X server, afxkit window / GTK window: %.2f "
                "(median of %d starts; %.0f ms / %.0f ms)\n",
                median(startOurs) / median(startTheirs), kStarts, median(startOurs) / 1000,
                median(startTheirs) / 1000);
    XCloseDisplay(x);
    return 0;
}

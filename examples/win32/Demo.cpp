// A small Win32-style program on the platform alone: a registered class, top-level windows
// with a menu bar and accelerators from declared resources, and a message loop. The terminal
// stands in for the display: keys typed there become input, and the desktop is printed after
// every step.
#include "platform/Win32.h"

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr UINT IDR_DEMO = 128;
constexpr UINT IDS_TITLE = 1;
constexpr UINT ID_FILE_NEW = 100;
constexpr UINT ID_FILE_CLOSE = 101;
constexpr UINT ID_FILE_EXIT = 102;
constexpr UINT ID_HELP_ABOUT = 300;

AFX_RESOURCES(r) {
    using namespace afx::platform;
    r.string(IDS_TITLE, "afxkit demo");
    // The text after the tab is only shown; the accelerator table below makes the keys work. act
    // picks items by path, such as "File/New window", so a changed label needs a changed path
    // there.
    r.menu(IDR_DEMO, {
                         popup("&File", {item("&New window\tCtrl+N", ID_FILE_NEW),
                                         item("&Close\tCtrl+W", ID_FILE_CLOSE), separator(),
                                         item("E&xit", ID_FILE_EXIT)}),
                         popup("&Help", {item("&About\tF1", ID_HELP_ABOUT)}),
                     });
    r.accelerators(IDR_DEMO, {{FVIRTKEY | FCONTROL, 'N', WORD(ID_FILE_NEW)},
                              {FVIRTKEY | FCONTROL, 'W', WORD(ID_FILE_CLOSE)},
                              {FVIRTKEY, VK_F1, WORD(ID_HELP_ABOUT)}});
}

const char* kClassName = "AfxDemoWindow";
// Windows alive now: WM_CREATE raises it, WM_DESTROY lowers it, and reaching zero ends the
// program.
int windowCount = 0;
// Never goes back, so titles do not repeat: after window 2 closes, the next one is still "afxkit
// demo 3".
int windowSerial = 0;

HWND openWindow() {
    char title[64];
    LoadStringA(nullptr, IDS_TITLE, title, sizeof title);
    std::string name = std::string(title) + " " + std::to_string(++windowSerial);
    // Each window loads a menu of its own, because a menu belongs to one window and is destroyed
    // with it.
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCE(IDR_DEMO));
    return CreateWindowExA(0, kClassName, name.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                           menu, GetModuleHandleA(nullptr), nullptr);
}

LRESULT CALLBACK demoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        ++windowCount;
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_FILE_NEW:
            // The high word of wParam is 1 for an accelerator and 0 for a menu pick.
            std::printf("> command: new window (%s)\n", HIWORD(wParam) ? "accelerator" : "menu");
            openWindow();
            return 0;
        case ID_FILE_CLOSE:
            std::printf("> command: close\n");
            DestroyWindow(hwnd);
            return 0;
        case ID_FILE_EXIT:
            std::printf("> command: exit\n");
            // Searches afresh each time, since the window found last is gone. hwnd itself is among
            // those destroyed, so nothing may use it afterwards.
            for (HWND w; (w = FindWindowExA(nullptr, nullptr, kClassName, nullptr));)
                DestroyWindow(w);
            return 0;
        case ID_HELP_ABOUT:
            std::printf("> command: about\n");
            MessageBoxA(hwnd, "A program on the afxkit platform.", "About", MB_OK);
            return 0;
        }
        break;
    case WM_DESTROY:
        // A close request also ends up here, as DefWindowProc answers WM_CLOSE by destroying the
        // window. With two windows open, closing one leaves the count at 1 and the loop running.
        if (--windowCount == 0)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Runs the loop until the queue is empty; false once the program has quit.
bool pumpMessages(HACCEL accelerators, int& exitCode) {
    // exitCode is written only when WM_QUIT is found, so callers set it beforehand.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            exitCode = int(msg.wParam);
            return false;
        }
        // A shortcut goes to the active window, or to the message's own window when none is
        // active. A translated key has already been delivered as a command, so it must not be
        // dispatched as well.
        HWND target = GetActiveWindow() ? GetActiveWindow() : msg.hwnd;
        if (target && TranslateAcceleratorA(target, accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

void showDesktop(const char* step) {
    std::printf("\n== %s\n%s", step, afx::platform::renderDesktop().c_str());
    std::fflush(stdout);
}

void usage() {
    std::printf("usage: afxdemo [--help] [--tour]\n"
                "A window with a menu bar and accelerators, on the headless display.\n"
                "On a terminal it is interactive; otherwise (or with --tour) it runs a short\n"
                "tour: a menu pick, an accelerator, minimize and restore, About, close.\n\n"
                "Keys: n  Ctrl+N (new window)     w  Ctrl+W (close window)\n"
                "      f  pick File/New window    a  F1 (About)\n"
                "      m  minimize                r  restore\n"
                "      c  close request           d  print the desktop with menus\n"
                "      q  quit (File/Exit)\n");
}

HWND front() {
    return GetForegroundWindow() ? GetForegroundWindow() : GetActiveWindow();
}

// Minimized windows are not active; the demo acts on the last window it knows of then.
HWND anyWindow() {
    HWND w = front();
    return w ? w : FindWindowExA(nullptr, nullptr, kClassName, nullptr);
}

// Turns one key into input for a window and answers whether it was accepted. The callers pump
// messages afterwards, so that whatever the input queued is handled before the desktop is printed.
bool act(char key) {
    namespace input = afx::platform::input;
    HWND w = anyWindow();
    switch (key) {
    case 'n':
        return input::pressKey(w, 'N', input::Control);
    case 'w':
        return input::pressKey(w, 'W', input::Control);
    case 'f':
        return input::pickMenuPath(w, "File/New window");
    case 'a':
        return input::pressKey(w, VK_F1);
    case 'm':
        return input::minimize(w);
    case 'r':
        return input::restore(w);
    case 'c':
        return input::requestClose(w);
    case 'q':
        return input::pickMenuPath(w, "File/Exit");
    case 'd':
        std::printf("%s", afx::platform::renderDesktop(true).c_str());
        return true;
    default:
        return false;
    }
}

int runTour(HACCEL accelerators) {
    struct Step {
        char key;
        const char* what;
    };
    // The order matters: main opens one window, f makes it two, w closes one, m, r and a leave the
    // other open, and c closes it, which posts the quit that ends the tour with its exit code.
    // Running out of steps therefore counts as failure.
    const Step steps[] = {{'f', "menu pick File/New window"},
                          {'w', "accelerator Ctrl+W"},
                          {'m', "minimize"},
                          {'r', "restore"},
                          {'a', "accelerator F1 (About)"},
                          {'c', "close request"}};
    int exitCode = 0;
    for (const auto& s : steps) {
        if (!act(s.key)) {
            std::fprintf(stderr, "afxdemo: step '%s' was refused\n", s.what);
            return 1;
        }
        bool running = pumpMessages(accelerators, exitCode);
        showDesktop(s.what);
        if (!running)
            return exitCode;
    }
    std::fprintf(stderr, "afxdemo: the tour ended with windows still open\n");
    return 1;
}

int runInteractive(HACCEL accelerators) {
    usage();
    termios saved{};
    bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (raw) {
        termios t = saved;
        // Without ICANON a key arrives without waiting for Enter, and without ECHO it does not
        // appear among the printed desktops.
        t.c_lflag &= ~tcflag_t(ICANON | ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    int exitCode = 0;
    bool running = pumpMessages(accelerators, exitCode);
    showDesktop("start");
    while (running) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // The 50 ms timeout lets messages that come without a key be handled too; such a pass
        // prints no desktop.
        if (::poll(&p, 1, 50) > 0) {
            char key = 0;
            // End of input or a read error leaves by break, not return, so that the terminal
            // settings are still restored below.
            if (::read(STDIN_FILENO, &key, 1) != 1)
                break;
            if (!act(key)) {
                std::printf("(key '%c' does nothing now)\n", key);
                continue;
            }
            running = pumpMessages(accelerators, exitCode);
            showDesktop(std::string(1, key).c_str());
        } else {
            running = pumpMessages(accelerators, exitCode);
        }
    }
    if (raw)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    // Without a terminal on standard input there are no keys to wait for, so the tour is the
    // default; --tour asks for it on a terminal too.
    bool tour = !::isatty(STDIN_FILENO);
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage();
            return 0;
        }
        if (!std::strcmp(argv[i], "--tour"))
            tour = true;
        else {
            std::fprintf(stderr, "afxdemo: unknown argument '%s'\n", argv[i]);
            usage();
            return 2;
        }
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = &demoProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.lpszClassName = kClassName;
    // The class must exist before a window can name it, so a failed registration skips openWindow.
    // WM_CREATE arrives during creation, which makes windowCount 1 before either loop runs.
    if (!RegisterClassA(&wc) || !openWindow()) {
        std::fprintf(stderr, "afxdemo: could not open the window (error %u)\n",
                     unsigned(GetLastError()));
        return 1;
    }
    HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(IDR_DEMO));
    return tour ? runTour(accelerators) : runInteractive(accelerators);
}

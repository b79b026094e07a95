/*
 * Drives the demo with synthetic input, taken either from a scripted list of steps or from letters
 * typed on a terminal, and prints the desktop as it goes. Start records the UI thread's id and
 * launches the helper threads; from then on Execute, called in idle time, starts or checks one
 * tour step or prints what the reader thread has asked for. The threads share atomic flags with
 * the UI thread and wake it with empty posted messages. Stop raises the flag that ends both
 * threads, joins them and then collects the child processes, and the destructor calls it too.
 */
#include "examples/demo/DemoFront.h"

#include "examples/demo/DemoApp.h"
#include "examples/demo/DemoFrame.h"
#include "examples/demo/DemoIds.h"
#include "examples/demo/OptionsResource.h"
#include "platform/backend/Backend.h"
#include "platform/user/Desktop.h"
#include "platform/user/Input.h"
#include "platform/user/MessageBox.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so that the children inherit this process's environment.
extern char** environ;

namespace input = afx::platform::input;

namespace {
// Printed by Start and by the '?' key. The letters are matched by hand in the switch of perform,
// so a change there needs the same change here.
const char* kKeys =
    "keys: n new frame   b back   f forward   o notes   c counter   h help\n"
    "      t type text   s save   y copy   v paste   w worker   a automation\n"
    "      e error text  m minimize   r restore   x close frame   q exit   ? keys\n";
// The longest a tour step may wait for its done condition. After that runTour reports it and goes
// on, so one stuck step cannot hang the whole tour.
constexpr DWORD kStepTimeoutMs = 5000;

// The tour's hand in a modal dialog. The dialog's own loop runs while it is up, and the tour's
// idle steps wait for it to end; a thread timer drives the dialog instead, one action per tick.
// A tick comes only once the input, the posted messages and the painting before it are handled,
// so each action sees what the last one did. Everything runs on the UI thread.
class DialogScript {
public:
    using Action = std::function<void(HWND dialog)>;

    // Call this before the input that opens the dialog: the ticks that come before a visible
    // window with this caption exists do nothing, and clearing finished_ keeps an earlier script's
    // result from ending the new wait. With a null window SetTimer makes up the timer's id, which
    // has to be kept for KillTimer.
    static void start(const char* caption, std::vector<Action> actions) {
        caption_ = caption;
        actions_ = std::move(actions);
        next_ = 0;
        finished_ = false;
        timer_ = SetTimer(nullptr, 0, 20, &tick);
    }
    // Every action has run and the dialog is gone.
    static bool finished() { return finished_; }

private:
    // The dialog is looked up afresh on each tick, so no handle is kept past its life. While
    // actions remain, a missing or hidden dialog just leaves next_ where it is. Once they have all
    // run, the timer goes on until the dialog is no longer found, and only then is the script
    // finished.
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = FindWindowExA(nullptr, nullptr, WC_DIALOG, caption_.c_str());
        bool shown = dialog && IsWindowVisible(dialog);
        if (next_ < actions_.size()) {
            // next_ moves on before the action's body runs, so a tick that arrives inside an
            // action would take the following action and not repeat this one.
            if (shown)
                actions_[next_++](dialog);
        } else if (!dialog) {
            KillTimer(nullptr, timer_);
            finished_ = true;
        }
    }

    // A timer procedure gets no pointer to an object, so the state is static and one script can
    // run at a time.
    static inline std::string caption_;
    static inline std::vector<Action> actions_;
    static inline std::size_t next_ = 0;
    static inline bool finished_ = false;
    static inline UINT_PTR timer_ = 0;
};

// A point at the middle of a dialog's control, in the dialog's client coordinates.
POINT middleOf(HWND dialog, int id) {
    // GetWindowRect answers in screen coordinates, so the middle is taken there and then
    // converted. A control from 100 to 180 across has its middle at 140; with the dialog's client
    // area starting at 60, the result is 80.
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dialog, &p);
    return p;
}

std::string itemText(HWND dialog, int id) {
    // Zeroed first, so that a failed read gives an empty string. A text longer than 127 characters
    // is cut to fit.
    char text[128] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The Options dialog as a user fills it: a name, a count out of range that is refused, the
// count put right, the trace box by its mnemonic, a speed and a priority by the mouse, and OK.
std::vector<DialogScript::Action> optionsScript() {
    // One entry is used per tick, so input whose effect has to be seen first stands in an entry of
    // its own: the name is typed in one and the greeting read in the next, the refused Return is
    // sent in one and its message looked at in the next.
    return {
        [](HWND dlg) { input::typeText(dlg, "Ada"); },
        [](HWND dlg) {
            std::printf("  options: the greeting reads \"%s\"\n",
                        itemText(dlg, IDC_OPTIONS_GREETING).c_str());
            input::pressKey(dlg, VK_TAB);
        },
        [](HWND dlg) { input::typeText(dlg, "500"); },
        [](HWND dlg) {
            // The refusal's message box is answered by the script, on a display too.
            afx::platform::queueMessageBoxAnswer(IDOK);
            // The answer has to be queued before this key, because the key is what brings up the
            // message box.
            input::pressKey(dlg, VK_RETURN);
        },
        [](HWND dlg) {
            auto boxes = afx::platform::shownMessageBoxes();
            bool refocused = GetFocus() == GetDlgItem(dlg, IDC_OPTIONS_COUNT);
            std::printf("  options: refused (\"%s\"); the dialog stays open%s\n",
                        boxes.empty() ? "(no message)" : boxes.back().text.c_str(),
                        refocused ? " with the focus on the count" : "");
            input::typeText(dlg, "5");
        },
        [](HWND dlg) { input::pressKey(dlg, 'T', input::Alt); },
        [](HWND dlg) { input::click(dlg, middleOf(dlg, IDC_OPTIONS_FAST)); },
        [](HWND dlg) {
            HWND list = GetDlgItem(dlg, IDC_OPTIONS_PRIORITY);
            RECT item{};
            // Index 1 is the second item of the list. Its rectangle is in the list's own client
            // coordinates, so the click below goes to the list and not to the dialog.
            SendMessageA(list, LB_GETITEMRECT, 1, LPARAM(&item));
            input::click(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
        },
        [](HWND dlg) { input::pressKey(dlg, VK_RETURN); },
    };
}
} // namespace

// An explicit mode is kept as given. Automatic prefers a display, then a terminal on standard
// input, and otherwise falls back to the tour: with no display and input from a pipe, isatty is
// false and the tour runs.
DemoFront::DemoFront(DemoApp& app, Mode mode) : app_(app), mode_(mode) {
    if (mode_ == Mode::Automatic)
        mode_ = afx::platform::hasDisplay() ? Mode::Window
                : ::isatty(STDIN_FILENO)    ? Mode::Interactive
                                            : Mode::Tour;
}

DemoFront::~DemoFront() {
    Stop();
}

// Has to be called on the UI thread, since its id is where the wake-up messages go. The id is
// stored before either thread is created, because both read it. Window mode returns before any
// thread starts, and Stop then finds nothing to join.
void DemoFront::Start() {
    uiThread_ = GetCurrentThreadId();
    if (mode_ == Mode::Window) {
        std::printf("afxdemo: on the display; close the window or pick File > Exit to end\n");
        return; // the person drives it
    }
    // Keeps the loop coming back to idle time while a step waits for something that arrives
    // without a message of its own (a child process ending).
    ticker_ = std::thread([this] {
        while (!stopping_.load()) {
            PostThreadMessageA(uiThread_, WM_NULL, 0, 0);
            Sleep(20);
        }
    });
    if (mode_ == Mode::Tour) {
        buildTour();
        std::printf("afxdemo: scripted tour (run it on a terminal for the interactive demo)\n");
    } else {
        std::printf("afxdemo: interactive; type a key and Enter.\n%s", kKeys);
        // Asks for a first printing, so that the desktop appears before anything is typed.
        printPending_ = true;
        reader_ = std::thread([this] { readTerminal(); });
    }
}

// The flag comes before the joins, since both loops end by reading it; the ticker sees it after at
// most one sleep of 20 ms, the reader after a poll of at most 100 ms. The waits for the children
// block until they exit. A second call finds no joinable thread and both pids at -1, so the
// destructor may follow an explicit Stop.
void DemoFront::Stop() {
    stopping_ = true;
    if (ticker_.joinable())
        ticker_.join();
    if (reader_.joinable())
        reader_.join();
    for (pid_t* child : {&secondInstance_, &clientProcess_}) {
        if (*child > 0) {
            ::waitpid(*child, nullptr, 0);
            *child = -1;
        }
    }
}

// posix_spawn wants an argument array of writable strings, hence the local copies. It reports
// failure by a nonzero return value and not through errno, and the caller then gets -1, which
// reaped takes as already over.
pid_t DemoFront::spawnSelf(const char* argument) {
    char exe[] = "/proc/self/exe";
    std::string arg = argument;
    char* argv[] = {exe, arg.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

bool DemoFront::reaped(pid_t& child, const char* what) {
    if (child <= 0)
        return true;
    int status = 0;
    // WNOHANG makes this a poll: it returns 0 while the child runs, so the UI thread is not held
    // up.
    if (::waitpid(child, &status, WNOHANG) != child)
        return false;
    // Forgetting the pid keeps Stop from waiting for a process that has already been collected. A
    // child that exits with 3 prints 3; one ended by a signal prints -1.
    child = -1;
    std::printf("  %s ended with status %d\n", what, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return true;
}

// Being const, it keeps its progress in mutable members. In window mode it has nothing to do, as
// the person supplies the input.
bool DemoFront::Execute() const {
    if (mode_ == Mode::Window)
        return false;
    if (mode_ == Mode::Tour)
        return runTour();
    return runInteractive();
}

// The index counts from 0 in the registry's order, so index 1 takes one step past the first frame.
// An index beyond the last frame gives null. It walks the application's registry, so it belongs to
// the UI thread.
HWND DemoFront::frameWindow(int index) const {
    WORD cursor = 0;
    AFXFrame* frame = app_.GetFirstFrame(cursor);
    for (int i = 0; frame && i < index; ++i)
        frame = app_.GetNextFrame(cursor);
    return frame ? frame->m_hWnd : nullptr;
}

// WM_NULL asks for nothing; its arrival alone wakes the message loop, which then comes back to
// idle time. The reader thread calls this as well as the UI thread.
void DemoFront::nudge() const {
    PostThreadMessageA(uiThread_, WM_NULL, 0, 0);
}

void DemoFront::printDesktop() const {
    // With the pop-ups: their items show what the menus' update handlers decided.
    std::string desktop = afx::platform::renderDesktop(true);
    std::printf("%s", desktop.c_str());
    app_.PrintFrames();
    std::printf("\n");
}

// Each step takes at least two calls: one runs its action and sets waiting_, a later one finds it
// done, prints the result and starts the next step. While waiting_ is set, the current step is
// steps_[next_ - 1], as next_ has already moved on. True is returned only by a call that started a
// step.
bool DemoFront::runTour() const {
    if (finished_)
        return false;
    if (waiting_) {
        const Step& step = steps_[next_ - 1];
        bool done = !step.done || step.done();
        // The unsigned difference gives the time waited even when the tick counter wraps around in
        // between.
        if (!done && GetTickCount() - waitStarted_ < kStepTimeoutMs)
            return false;
        if (!done)
            std::printf("  (gave up waiting)\n");
        printDesktop();
        char name[16];
        // next_ now equals the step's number counted from 1, the one its title was printed with,
        // so the seventh step writes "step-07".
        std::snprintf(name, sizeof name, "step-%02zu", next_);
        app_.WriteScreenshots(name);
        waiting_ = false;
    }
    if (next_ >= steps_.size()) {
        finished_ = true;
        return false;
    }
    const Step& step = steps_[next_++];
    std::printf("== %zu. %s\n", next_, step.title.c_str());
    step.action();
    waiting_ = true;
    waitStarted_ = GetTickCount();
    nudge();
    return true;
}

// The steps depend on their order, each starting from the views, frames and files the earlier ones
// left. Both helpers return lambdas that look the frame up when the step runs and not now, which
// is what lets a step name frame 1 before that frame has been created.
void DemoFront::buildTour() {
    auto pick = [this](int frame, const char* path) {
        return [this, frame, path] { input::pickMenuPath(frameWindow(frame), path); };
    };
    auto key = [this](UINT vk, unsigned modifiers) {
        return [this, vk, modifiers] { input::pressKey(frameWindow(0), vk, modifiers); };
    };
    steps_ = {
        {"the first frame with its default view", [] {}, nullptr},
        {"View > Counter: a view observing the model (its item is checked while it is current)",
         pick(0, "View/Counter"), nullptr},
        {"Tools > Start worker: a thread counts to 5; every counter view hears each value",
         pick(0, "Tools/Start worker"), [this] { return app_.GetModel().Get() == 5; }},
        {"View > Notes: the notes view brings its own menu; Save is grayed while the text is saved",
         pick(0, "View/Notes"), nullptr},
        {"Notes > Type sample text: Save is enabled now", pick(0, "Notes/Type sample text"),
         nullptr},
        {"Alt+Left: the notes view refuses to be left while unsaved", key(VK_LEFT, input::Alt),
         nullptr},
        {"Ctrl+S (the notes view's own accelerator) saves to afxdemo.ini", key('S', input::Control),
         nullptr},
        {"Ctrl+C copies the view's text to the clipboard, Ctrl+V pastes it back",
         [this] {
             // The order matters: pasting marks the note unsaved, and without the save after it
             // the next step's Alt+Left would be refused.
             input::pressKey(frameWindow(0), 'C', input::Control);
             input::pressKey(frameWindow(0), 'V', input::Control);
             input::pressKey(frameWindow(0), 'S', input::Control);
         },
         nullptr},
        {"Alt+Left: back to the counter; the default menu returns", key(VK_LEFT, input::Alt),
         nullptr},
        {"F1: a throwaway help view", key(VK_F1, input::None), nullptr},
        {"Alt+Left: the help view vanishes from the history once left", key(VK_LEFT, input::Alt),
         nullptr},
        {"Alt+Left: back to the home view, which shows the idle function's background work",
         key(VK_LEFT, input::Alt), nullptr},
        {"Alt+Right: forward to the counter again", key(VK_RIGHT, input::Alt), nullptr},
        {"Ctrl+N: a new frame that copies this frame's history, current view included",
         key('N', input::Control), [this] { return app_.GetFrameCount() == 2; }},
        {"Tools > Automation walk: a client counts and walks the frames by name",
         pick(0, "Tools/Automation walk"), nullptr},
        {"another process finds the demo by its program ID and walks its frames by name",
         [this] { clientProcess_ = spawnSelf("--automation-client"); },
         [this] { return reaped(clientProcess_, "the automation client"); }},
        {"File > Open missing file: the system's error text, reported",
         [this] {
             // The report's message box is answered by the tour, on a display too.
             afx::platform::queueMessageBoxAnswer(IDOK);
             input::pickMenuPath(frameWindow(0), "File/Open missing file");
         },
         nullptr},
        {"Tools > Options: a dialog from the resource script; its settings go to afxdemo.ini",
         [this] {
             // The script goes first, so that its timer is already running when the menu pick
             // opens the modal dialog.
             DialogScript::start("Options", optionsScript());
             input::pickMenuPath(frameWindow(0), "Tools/Options...");
         },
         [] { return DialogScript::finished(); }},
        {"minimize the first frame", [this] { input::minimize(frameWindow(0)); },
         [this] { return IsIconic(frameWindow(0)) != FALSE; }},
        {"start a second copy of the program: it finds this one, restores it and exits",
         [this] {
             char exe[] = "/proc/self/exe";
             char arg[] = "--tour";
             char* argv[] = {exe, arg, nullptr};
             if (posix_spawn(&secondInstance_, exe, nullptr, nullptr, argv, environ) != 0)
                 secondInstance_ = -1;
         },
         [this] {
             // Polled on each idle pass until the copy has ended; setting the pid to -1 then keeps
             // the status from being collected or printed twice.
             if (secondInstance_ > 0) {
                 int status = 0;
                 if (::waitpid(secondInstance_, &status, WNOHANG) == secondInstance_) {
                     secondStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                     secondInstance_ = -1;
                     std::printf("  second copy ended with status %d\n", secondStatus_);
                 }
             }
             // Both halves are needed: the copy may end before the restore has been handled. A
             // failed spawn leaves -1 as well, and then only the frame's state decides.
             return secondInstance_ < 0 && !IsIconic(frameWindow(0));
         }},
        {"File > Close frame on the second frame", pick(1, "File/Close frame"),
         [this] { return app_.GetFrameCount() == 1; }},
        {"File > Exit: every frame's current view is asked, then the program ends",
         [this] {
             std::ifstream log(app_.GetConfigDir() + "/afxdemo.log");
             std::vector<std::string> lines;
             for (std::string line; std::getline(log, line);)
                 lines.push_back(line);
             std::printf("  trace: %zu lines in %s/afxdemo.log so far; this run's header and "
                         "first line:\n",
                         lines.size(), app_.GetConfigDir().c_str());
             std::size_t header = 0;
             for (std::size_t i = 0; i < lines.size(); ++i) {
                 if (lines[i].rfind("Log Date:", 0) == 0)
                     header = i ? i - 1 : 0;
             }
             for (std::size_t i = header; i < lines.size() && i < header + 4; ++i)
                 std::printf("    %s\n", lines[i].c_str());
             input::pickMenuPath(frameWindow(0), "File/Exit");
         },
         nullptr},
    };
}

bool DemoFront::runInteractive() const {
    // Reads and clears the request in one step, so that one made during the printing stays pending
    // for the next pass. Several lines entered before the UI thread gets here share one printing.
    if (printPending_.exchange(false))
        printDesktop();
    return false;
}

void DemoFront::readTerminal() {
    // Polls, so that the reader notices the end of the program and can be joined.
    std::string line;
    while (!stopping_.load()) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buf[256];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            perform('q'); // the terminal closed: leave as the exit command does
            return;
        }
        // Keys act only when Enter arrives, and an unfinished line is kept between reads: "w" and
        // then "o\n" runs w and o together.
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                line += buf[i];
                continue;
            }
            for (char c : line)
                perform(c);
            line.clear();
            // Set before the wake-up, so that the idle pass it causes finds the request.
            printPending_ = true;
            nudge();
        }
    }
}

void DemoFront::perform(char key) {
    // Runs on the reader thread: it finds windows through the platform, never through the
    // application's registry, which belongs to the UI thread.
    HWND first = FindWindowExA(nullptr, nullptr, app_.GetFrameClassName(), nullptr);
    // Keys go to the window the user would be typing into; with no foreground window the first
    // frame found takes them.
    HWND target = GetForegroundWindow();
    if (!target)
        target = first;
    switch (key) {
    case 'n':
        input::pressKey(target, 'N', input::Control);
        break;
    case 'b':
        input::pressKey(target, VK_LEFT, input::Alt);
        break;
    case 'f':
        input::pressKey(target, VK_RIGHT, input::Alt);
        break;
    case 'o':
        input::pickMenuPath(target, "View/Notes");
        break;
    case 'c':
        input::pickMenuPath(target, "View/Counter");
        break;
    case 'h':
        input::pressKey(target, VK_F1);
        break;
    case 't':
        input::pickMenuPath(target, "Notes/Type sample text");
        break;
    case 's':
        input::pressKey(target, 'S', input::Control);
        break;
    case 'y':
        input::pressKey(target, 'C', input::Control);
        break;
    case 'v':
        input::pressKey(target, 'V', input::Control);
        break;
    case 'w':
        input::pickMenuPath(target, "Tools/Start worker");
        break;
    case 'a':
        input::pickMenuPath(target, "Tools/Automation walk");
        break;
    case 'e':
        input::pickMenuPath(target, "File/Open missing file");
        break;
    case 'm':
        input::minimize(target);
        break;
    case 'r':
        // Sent to the first frame and not to target, since a minimized frame need not be the
        // foreground window.
        input::restore(first);
        break;
    case 'x':
        input::pickMenuPath(target, "File/Close frame");
        break;
    case 'q':
        input::pickMenuPath(target, "File/Exit");
        break;
    case '?':
        std::printf("%s", kKeys);
        break;
    // Other characters are ignored, so "c w" acts on c and w and passes over the space.
    default:
        break;
    }
}

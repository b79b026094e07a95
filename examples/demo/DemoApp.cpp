/*
 * Sets up and shuts down a windowed demo program and holds the jobs that belong to no single
 * frame. InitInstance handles the help and remote-client modes first, then prepares the settings
 * directory, claims the single instance, creates the trace and clipboard, and only then starts the
 * base application, the idle work and the front. The worker thread receives a start record of its
 * own and sends its values back as posted messages, which the receiving frame passes to the model.
 * ExitInstance undoes the registrations. The automation methods drive the same objects by name,
 * either from inside this process or from another one.
 */
#include "examples/demo/DemoApp.h"

#include "clipboard/AFXGlobalClipboard.h"
#include "diag/AFXTrace.h"
#include "diag/SystemErrorText.h"
#include "examples/demo/DemoFrame.h"
#include "examples/demo/DemoFront.h"
#include "examples/demo/DemoIds.h"
#include "examples/demo/DemoViews.h"
#include "examples/demo/OptionsDialog.h"
#include "platform/com/RunningObjectTable.h"
#include "platform/gdi/WindowImage.h"
#include "profile/AFXProfile.h"
#include "thread/AFXThread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

DemoApp theApp;

namespace {

// The demo's class in the running-object table, and its program ID.
// {4E2A7D51-0B3C-4F19-A8E6-5D1C2B3A4F60}
const CLSID CLSID_AfxkitDemo = {
    0x4E2A7D51, 0x0B3C, 0x4F19, {0xA8, 0xE6, 0x5D, 0x1C, 0x2B, 0x3A, 0x4F, 0x60}};
// InitInstance registers this name and RunAutomationClient looks it up, so both sides have to keep
// using the same string.
const char* const kDemoProgId = "Afxkit.Demo";

// Printed as it stands by --help. An option added to InitInstance needs its line here as well.
const char* kUsage =
    "usage: afxdemo [--tour | --interactive | --automation-client | --help]\n"
    "               [--screenshot DIR]\n"
    "\n"
    "A host program of the afxkit library. With a display (WAYLAND_DISPLAY or DISPLAY) it\n"
    "opens its window for you to use with the keyboard and mouse, and ends when the window\n"
    "closes. Without one: with a terminal on standard input it is interactive (type a key\n"
    "and Enter; the keys are listed); otherwise, or with --tour (also on a display), it runs\n"
    "a scripted tour of every subsystem and exits 0.\n"
    "Settings (afxdemo.ini, ZQDebug.ini) and the trace log live in $AFXDEMO_CONFIG, by\n"
    "default $XDG_CONFIG_HOME/afxdemo; the demo writes its own ZQDebug.ini there on the first\n"
    "start (trace to the console and to afxdemo.log). While it runs, other programs can drive\n"
    "it by name as Afxkit.Demo (tools/afxauto; --automation-client is such a client).\n"
    "Keys in interactive mode:\n"
    "  n new frame   b back   f forward   o notes   c counter   h help   t type text\n"
    "  s save   y copy   v paste   w worker   a automation   e error text   m minimize\n"
    "  r restore   x close frame   q exit\n"
    "With --screenshot DIR the tour writes each frame's image as a PNG into DIR after every\n"
    "step (step-NN-frame-N.png), so the last ones show the program as the tour leaves it.\n";

// The search starts at 1 because __argv[0] is the program's own name.
bool hasArgument(const char* name) {
    for (int i = 1; i < __argc; ++i) {
        if (std::strcmp(__argv[i], name) == 0)
            return true;
    }
    return false;
}

// The word after an option, or empty.
std::string argumentOf(const char* name) {
    // The bound i + 1 < __argc leaves out the last word: an option with nothing after it yields an
    // empty string instead of a read past the arguments.
    for (int i = 1; i + 1 < __argc; ++i) {
        if (std::strcmp(__argv[i], name) == 0)
            return __argv[i + 1];
    }
    return {};
}

// What StartWorker hands to the thread. It is allocated with new, and CountWorker deletes it once
// the count ends; if the thread can't be created, StartWorker deletes it.
struct WorkerStart {
    HWND target;
    int count;
    int delayMs;
    bool trace;
};

// The worker: counts on its own thread and posts each value to the UI thread, where the model
// changes and every observing view hears of it. Its AFXThread deletes itself on return.
UINT CountWorker(void* pParam) {
    auto* start = static_cast<WorkerStart*>(pParam);
    for (int i = 1; i <= start->count; ++i) {
        // The pause comes before the post, so the first value arrives one delay after the start. A
        // count of 5 with a delay of 200 ms posts 1 to 5 over about a second.
        Sleep(DWORD(start->delayMs));
        // The trace is fetched anew for each value and may be null, in which case the step is
        // posted without being traced.
        if (AFXTrace* trace = start->trace ? AFXGetTrace() : nullptr)
            trace->Trace("worker thread: value %d", i);
        // Posting does not wait for the UI thread. The target is a window handle and not a frame
        // pointer, so once the frame's window is destroyed the post fails without touching a
        // deleted object.
        PostMessageA(start->target, WM_APP_COUNTER, WPARAM(i), 0);
    }
    delete start;
    return 0;
}

// The demo's own ZQDebug.ini: trace to the console and to a log file, no serial port.
void writeDefaultTraceSettings(const std::string& dir) {
    std::string path = dir + "/ZQDebug.ini";
    struct stat st;
    // An existing file is left alone, so changes the user made to the trace settings survive later
    // starts.
    if (::stat(path.c_str(), &st) == 0)
        return;
    std::string log = dir + "/afxdemo.log";
    WritePrivateProfileStringA("Debug", "Console", "1", path.c_str());
    WritePrivateProfileStringA("Debug", "LogFile", "1", path.c_str());
    WritePrivateProfileStringA("Debug", "ComOutput", "0", path.c_str());
    WritePrivateProfileStringA("Debug", "LogFileName", log.c_str(), path.c_str());
}

} // namespace

// Each call resumes after the previous candidate and runs until it reaches the next prime. Trial
// division stops once d * d exceeds the candidate: from 3, the call rejects 4 because 4 % 2 is 0,
// then accepts 5 because 3 * 3 is already larger. The work per call therefore grows slowly with
// the size of the primes.
bool PrimeFinder::Execute() const {
    for (;;) {
        ++m_nCandidate;
        bool prime = m_nCandidate >= 2;
        for (long d = 2; d * d <= m_nCandidate && prime; ++d)
            prime = m_nCandidate % d != 0;
        if (prime)
            break;
    }
    m_nLargest = m_nCandidate;
    ++m_nCount;
    return true;
}

// The constructor and destructor are defined here and not in the header because m_front is a
// unique_ptr to DemoFront, which the header only declares; destroying it needs the complete type.
DemoApp::DemoApp() = default;
DemoApp::~DemoApp() = default;

// Gives null when there is no application object or it is of another class. The frames use the
// result without a test, so they can only live inside a DemoApp.
DemoApp* DemoApp::Get() {
    return dynamic_cast<DemoApp*>(AfxGetApp());
}

BOOL DemoApp::InitInstance() {
    // Both early modes return before the settings directory and the single-instance check are
    // touched. The client has to, since the demo it wants to drive is already running. The quit
    // message is posted first, so the message loop ends at once with the given exit code.
    if (hasArgument("--help")) {
        std::fputs(kUsage, stdout);
        m_bHelpOnly = true;
        PostQuitMessage(0);
        return TRUE;
    }
    if (hasArgument("--automation-client")) {
        m_bHelpOnly = true;
        PostQuitMessage(RunAutomationClient() ? 0 : 1);
        return TRUE;
    }
    // Line buffering makes each printed line appear at once even when the output goes to a pipe or
    // a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    m_strScreenshotDir = argumentOf("--screenshot");
    if (!m_strScreenshotDir.empty())
        ::mkdir(m_strScreenshotDir.c_str(), 0700);

    // The demo keeps its settings in a directory of its own, which the profile functions take
    // as the Windows directory.
    const char* dir = std::getenv("AFXDEMO_CONFIG");
    // A variable that is set but empty counts as not set, here and for XDG_CONFIG_HOME below.
    if (dir && *dir) {
        m_strConfigDir = dir;
    } else {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        // mkdir creates only one level, so the parent is made before /afxdemo is added. With
        // HOME=/home/u and nothing else set, this makes /home/u/.config and then
        // /home/u/.config/afxdemo. A directory that already exists merely makes the call fail,
        // which is ignored.
        m_strConfigDir =
            xdg && *xdg ? std::string(xdg) : std::string(home ? home : ".") + "/.config";
        ::mkdir(m_strConfigDir.c_str(), 0700);
        m_strConfigDir += "/afxdemo";
    }
    ::mkdir(m_strConfigDir.c_str(), 0700);
    // An absolute path keeps the settings reachable if the working directory changes later. If it
    // can't be resolved, the path stays as it was built.
    char resolved[4096];
    if (::realpath(m_strConfigDir.c_str(), resolved))
        m_strConfigDir = resolved;
    ::setenv("XDG_CONFIG_HOME", m_strConfigDir.c_str(), 1);
    // The defaults are written before AFXCreateTrace runs below, so they are in place for the
    // first trace as well.
    writeDefaultTraceSettings(m_strConfigDir);

    if (!m_singleInstance.Create(IDS_APPNAME)) {
        // The error is read straight away, because a later call could overwrite it.
        // ERROR_ALREADY_EXISTS is the ordinary case of a second start; any other code is printed.
        DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS)
            std::printf("afxdemo is already running: its window was brought to the front.\n");
        else
            std::printf("afxdemo is already running, but its window could not be brought to the "
                        "front (error %lu).\n",
                        static_cast<unsigned long>(error));
        return FALSE;
    }
    // Kept before the base class starts, because DemoFrame::PreCreateWindow reads this name for
    // the windows it creates.
    m_strFrameClass = m_singleInstance.GetClassNameA();

    AFXTrace* trace = AFXCreateTrace(nullptr, 0);
    trace->Trace("afxdemo starting, settings in %s", m_strConfigDir.c_str());
    AFXCreateGlobalClipboard();

    AFXProfile profile(GetProfilePath().c_str());
    // With no stored value the default 0 gives run 1. The count is written at once and read back
    // for the message, which shows that it reached the file.
    int runs = int(profile.ReadInt(0, "Runs", "Demo")) + 1;
    profile.WriteInt(runs, "Runs");
    std::printf("profile: this is run %d (read back from %s)\n", int(profile.ReadInt(0, "Runs")),
                GetProfilePath().c_str());

    if (!AFXApp::InitInstance())
        return FALSE;
    RegisterIdleFunction(&m_primes);
    // Other programs of this user can drive the demo by name (tools/afxauto, or the tour's
    // client step) through its application object.
    afx::platform::registerProgId(kDemoProgId, CLSID_AfxkitDemo);
    // The weak registration holds no reference that would keep the application object alive, so it
    // has to be revoked in ExitInstance. A failure is not fatal: the demo runs on, and 0 marks
    // that there is nothing to revoke.
    if (FAILED(RegisterActiveObject(GetIDispatch(FALSE), CLSID_AfxkitDemo, ACTIVEOBJECT_WEAK,
                                    &m_dwActiveObject)))
        m_dwActiveObject = 0;
    // --tour wins when both mode options are given. The front is registered as an idle function
    // before it starts.
    m_front = std::make_unique<DemoFront>(*this, hasArgument("--tour") ? DemoFront::Mode::Tour
                                                 : hasArgument("--interactive")
                                                     ? DemoFront::Mode::Interactive
                                                     : DemoFront::Mode::Automatic);
    RegisterIdleFunction(m_front.get());
    m_front->Start();
    return TRUE;
}

// Also runs after the help and client modes, where no front, trace or registration was made, hence
// the tests. The idle functions are unregistered before the objects behind them go away, and the
// front itself is destroyed only after the base class has shut down.
int DemoApp::ExitInstance() {
    if (m_front) {
        UnregisterIdleFunction(m_front.get());
        m_front->Stop();
    }
    UnregisterIdleFunction(&m_primes);
    if (m_dwActiveObject) {
        RevokeActiveObject(m_dwActiveObject, nullptr);
        m_dwActiveObject = 0;
    }
    if (!m_bHelpOnly && AFXGetTrace())
        AFXGetTrace()->Trace("afxdemo ending");
    int code = AFXApp::ExitInstance();
    m_front.reset();
    return code;
}

AFXFrame* DemoApp::CreateFrame() {
    return new DemoFrame;
}

std::string DemoApp::GetProfilePath() const {
    return m_strConfigDir + "/afxdemo.ini";
}

std::string DemoApp::LoadSavedNotes() const {
    AFXProfile profile(GetProfilePath().c_str());
    return profile.ReadString("", "Notes", "Demo", nullptr);
}

void DemoApp::SaveNotes(const std::string& text) {
    AFXProfile profile(GetProfilePath().c_str());
    profile.WriteString(text.c_str(), "Notes", "Demo");
    std::printf("  profile: notes saved; read back \"%s\"\n",
                profile.ReadString("", "Notes", "Demo", nullptr).c_str());
}

int DemoApp::StartWorker(HWND target) {
    // Tools > Options decides how far, how fast, at what priority and whether it traces.
    DemoOptions options = DemoOptions::Load(GetProfilePath());
    // From here the record belongs to the thread; only the failure path below takes it back.
    auto* start =
        new WorkerStart{target, options.workerCount, options.DelayMs(), options.traceWorker != 0};
    auto* thread = new AFXThread(&CountWorker, start, TRUE);
    // Created suspended so that the priority is set before the first value is counted.
    if (!thread->CreateThread(CREATE_SUSPENDED, 0, nullptr, 0)) {
        thread->Delete();
        delete thread;
        delete start;
        std::printf("  worker: could not start\n");
        return 0;
    }
    if (!thread->SetThreadPriority(options.ThreadPriority()))
        std::printf("  worker: its priority was refused; it runs at the normal one\n");
    // This is the last use of thread: once it runs it may finish and delete itself at any moment.
    // The lines below therefore read the local options and neither thread nor start.
    thread->ResumeThread();
    std::printf("  worker: started; it counts to %d on its own thread\n", options.workerCount);
    return options.workerCount;
}

namespace {
// Calls a method without arguments, or with one dispatch argument, by name.
HRESULT invokeByName(IDispatch* target, const wchar_t* name, VARIANT& result,
                     IDispatch* argument = nullptr) {
    // A name has to be turned into its dispatch ID before it can be invoked; an unknown name
    // returns the error here, before result is touched.
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    VARIANT arg;
    VariantInit(&arg);
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    if (argument) {
        // The argument is only lent for the call. No reference is added and arg is not cleared, so
        // the caller still owns its pointer.
        arg.vt = VT_DISPATCH;
        arg.pdispVal = argument;
        params.rgvarg = &arg;
        params.cArgs = 1;
    }
    // Overwrites result without releasing what it held. A caller that reuses one VARIANT must
    // first take out any interface in it, as the automation methods do.
    VariantInit(&result);
    return target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                          nullptr, nullptr);
}
} // namespace

bool DemoApp::RunAutomationClient() {
    // Another process: it finds the running demo by its program ID and drives it by name, as a
    // script would; every call runs in the demo, on its own thread.
    std::wstring progId(kDemoProgId, kDemoProgId + std::strlen(kDemoProgId));
    CLSID clsid{};
    IUnknown* unknown = nullptr;
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid)) ||
        FAILED(GetActiveObject(clsid, nullptr, &unknown))) {
        std::printf("  remote client: no running demo found\n");
        return false;
    }
    IDispatch* app = nullptr;
    // app stays null if the interface is not supported; the IUnknown reference is given up either
    // way.
    unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app));
    unknown->Release();
    if (!app)
        return false;
    VARIANT result;
    bool ok = SUCCEEDED(invokeByName(app, L"GetFrameCount", result)) && result.vt == VT_I4;
    if (ok)
        std::printf("  remote client: GetFrameCount answers %ld\n", long(result.lVal));
    // The first frame is asked for twice to compare the two pointers. Each answer carries its own
    // reference, so both are released at the end even when they are equal.
    invokeByName(app, L"GetFirstFrame", result);
    IDispatch* first = result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
    invokeByName(app, L"GetFirstFrame", result);
    IDispatch* again = result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
    if (first && first == again)
        std::printf("  remote client: the first frame comes back as the same object\n");
    int n = 0;
    for (IDispatch* frame = first; frame;) {
        VARIANT view;
        invokeByName(frame, L"GetView", view);
        std::printf("  remote client: frame %d %s a current view\n", ++n,
                    view.vt == VT_DISPATCH && view.pdispVal ? "shows" : "has no");
        VariantClear(&view);
        VARIANT next;
        invokeByName(app, L"GetNextFrame", next, frame);
        // The frame is released only after GetNextFrame has used it as its argument. The first one
        // is left out here because the loop at the end releases it.
        if (frame != first)
            frame->Release();
        frame = next.vt == VT_DISPATCH ? next.pdispVal : nullptr;
    }
    for (IDispatch* p : {first, again})
        if (p)
            p->Release();
    app->Release();
    // Success needs a numeric frame count and at least one frame walked; InitInstance turns this
    // into exit code 0 or 1.
    return ok && n > 0;
}

void DemoApp::WalkAutomation() {
    // A client that knows only names: it counts the frames, walks them and asks each for its
    // current view, releasing every interface it receives.
    IDispatch* app = GetIDispatch(FALSE);
    VARIANT result;
    // The lower-case spelling relies on a name lookup that ignores case.
    if (FAILED(invokeByName(app, L"getframecount", result))) {
        std::printf("  automation: GetFrameCount failed\n");
        return;
    }
    std::printf("  automation: GetFrameCount answers %ld\n", long(result.lVal));
    invokeByName(app, L"GetFirstFrame", result);
    IDispatch* frame = result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
    for (int n = 1; frame; ++n) {
        VARIANT view;
        invokeByName(frame, L"GetView", view);
        std::string name = "none";
        // The client receives only an interface, so its view is found by comparing pointers with
        // those of every demo view. This works because both sides are in one process.
        // GetIDispatch(FALSE) adds no reference, so nothing is released for the comparison.
        for (AFXFrame* f : m_frames) {
            for (int i = 0; i < f->GetViewCount(); ++i) {
                auto* v = dynamic_cast<DemoView*>(f->GetView(i));
                if (v && view.vt == VT_DISPATCH && view.pdispVal == v->GetIDispatch(FALSE))
                    name = v->GetName();
            }
        }
        std::printf("  automation: frame %d shows the %s view\n", n, name.c_str());
        if (view.vt == VT_DISPATCH && view.pdispVal)
            view.pdispVal->Release();
        VARIANT next;
        invokeByName(app, L"GetNextFrame", next, frame);
        frame->Release();
        frame = next.vt == VT_DISPATCH ? next.pdispVal : nullptr;
    }
}

void DemoApp::OpenMissingFile() {
    std::string path = m_strConfigDir + "/no-such-directory/missing.txt";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // The directory in the path is never created by the demo, so the open normally fails. Should
    // the file exist after all, the handle is closed and nothing is reported.
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return;
    }
    DWORD code = 0;
    std::string text;
    // Must come right after the failed open, as it works from the thread's last error.
    ReportLastError(code, text, MB_OK | MB_ICONHAND);
    std::printf("  error: opening %s failed with code %lu: %s", path.c_str(),
                static_cast<unsigned long>(code), text.c_str());
}

void DemoApp::WriteScreenshots(const std::string& name) {
    if (m_strScreenshotDir.empty())
        return;
    WORD cursor = 0;
    int n = 1;
    for (AFXFrame* f = GetFirstFrame(cursor); f; f = GetNextFrame(cursor), ++n) {
        // Finishes a pending paint first, so that the image shows the current state. A file that
        // can't be written is reported and the loop goes on with the next frame.
        f->UpdateWindow();
        std::string path = m_strScreenshotDir + "/" + name + "-frame-" + std::to_string(n) + ".png";
        if (!afx::platform::writeWindowImagePng(f->m_hWnd, path.c_str()))
            std::printf("  screenshot: could not write %s\n", path.c_str());
    }
}

void DemoApp::PrintFrames() {
    WORD cursor = 0;
    int n = 1;
    for (AFXFrame* f = GetFirstFrame(cursor); f; f = GetNextFrame(cursor), ++n) {
        // The cast is unchecked and relies on CreateFrame, which makes only DemoFrame objects.
        auto* frame = static_cast<DemoFrame*>(f);
        std::printf("  frame %d: history %s\n", n, frame->DescribeHistory().c_str());
        std::printf("    status bar: %s\n", frame->DescribeStatusBar().c_str());
    }
}

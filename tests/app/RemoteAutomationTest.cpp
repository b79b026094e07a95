// Automation from another process: a server child registers its application object (and a
// probe that reports reference counts) in the running-object table and runs its message loop;
// the test, as a client, reaches them through GetActiveObject and walks the frames as an
// in-process client would.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"
#include "platform/backend/DesktopChannel.h"
#include "platform/com/Com.h"
#include "platform/com/Marshal.h"
#include "platform/com/RunningObjectTable.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <future>
#include <linux/securebits.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace afx::test {
namespace {

using namespace std::chrono_literals;

// {6A1F3C10-5B2E-4D7A-9C41-2E8F00A1B201} and {...202}
const CLSID kAppClass = {
    0x6A1F3C10, 0x5B2E, 0x4D7A, {0x9C, 0x41, 0x2E, 0x8F, 0x00, 0xA1, 0xB2, 0x01}};
// Differs from the application's ID in the last byte only; the separate ID lets a client look up
// the probe on its own.
const CLSID kProbeClass = {
    0x6A1F3C10, 0x5B2E, 0x4D7A, {0x9C, 0x41, 0x2E, 0x8F, 0x00, 0xA1, 0xB2, 0x02}};

// {...203}
const CLSID kWorkerClass = {
    0x6A1F3C10, 0x5B2E, 0x4D7A, {0x9C, 0x41, 0x2E, 0x8F, 0x00, 0xA1, 0xB2, 0x03}};

// Periods of the server's timer that its loop has dispatched.
std::atomic<long> timerTicks{0};
void CALLBACK countTick(HWND, UINT, UINT_PTR, DWORD) {
    // Called from DispatchMessageA, so the count rises only while the server's loop keeps
    // dispatching. It is atomic because the server may run more than one thread.
    ++timerTicks;
}

// What the server's objects look like from inside: reference counts, and calls that take time.
class Probe : public CCmdTarget {
public:
    // Without EnableAutomation the object has no IDispatch to register or to call.
    explicit Probe(HostApp& app) : app_(app) { EnableAutomation(); }

    long AppRefs() { return app_.m_dwRef; }
    // Answers -1 when there is no frame at the index, which no real count can be mistaken for.
    long FrameRefs(long index) {
        HostFrame* frame = app_.frame(std::size_t(index));
        return frame ? frame->m_dwRef : -1;
    }
    // Sleeps on the thread that serves the call, so that thread dispatches nothing until the time
    // is over.
    long Hang(long ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return ms;
    }
    // Copies by length, so embedded null characters survive, and returns a new string instead of
    // the caller's own.
    BSTR Echo(BSTR text) { return SysAllocStringLen(text, SysStringLen(text)); }
    double Half(double value) { return value / 2; }
    // Thrown through the dispatch layer to show how a C++ exception is reported to a client.
    long Fail() { throw std::runtime_error("the probe refuses"); }
    long Ticks() { return timerTicks.load(); }
    // The counter is part of the process's memory, so a forked copy continues from its own value.
    // A client that sees an unbroken 1, 2, 3 has been served by one process.
    long Count() { return ++count_; }
    // Forks a child that runs its message loop for `ms` and ends; 1 when it was started.
    long ForkWaiter(long ms) {
        // The parent returns at once and answers the client. The child must not return from here,
        // or it would answer the same call again; it runs its own loop and leaves through _exit,
        // which skips the exit handlers inherited from the server.
        pid_t pid = ::fork();
        if (pid != 0)
            return pid > 0 ? 1 : 0;
        // A timer without a window ends the child's loop after `ms` by posting the quit message to
        // the child's own queue.
        SetTimer(nullptr, 0, UINT(ms), [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        ::_exit(0);
    }

    DECLARE_DISPATCH_MAP()
private:
    HostApp& app_;
    long count_ = 0;
};

// The type codes have to agree with the member's signature, because the framework builds the call
// from them and the compiler does not compare the two.
BEGIN_DISPATCH_MAP(Probe, CCmdTarget)
DISP_FUNCTION(Probe, "AppRefs", AppRefs, VT_I4, VTS_NONE)
DISP_FUNCTION(Probe, "FrameRefs", FrameRefs, VT_I4, VTS_I4)
DISP_FUNCTION(Probe, "Hang", Hang, VT_I4, VTS_I4)
DISP_FUNCTION(Probe, "Echo", Echo, VT_BSTR, VTS_BSTR)
DISP_FUNCTION(Probe, "Half", Half, VT_R8, VTS_R8)
DISP_FUNCTION(Probe, "Fail", Fail, VT_I4, VTS_NONE)
DISP_FUNCTION(Probe, "Ticks", Ticks, VT_I4, VTS_NONE)
DISP_FUNCTION(Probe, "Count", Count, VT_I4, VTS_NONE)
DISP_FUNCTION(Probe, "ForkWaiter", ForkWaiter, VT_I4, VTS_I4)
END_DISPATCH_MAP()

// An object of a thread of the server other than the main one; the thread ends when told to.
class Worker : public CCmdTarget {
public:
    Worker() { EnableAutomation(); }
    long Alive() { return 1; }
    // PostQuitMessage addresses the calling thread, which is the worker's own since calls are
    // served there. The quit is only queued, so this call still returns its answer before the loop
    // ends.
    long Quit() {
        PostQuitMessage(0);
        return 1;
    }
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(Worker, CCmdTarget)
DISP_FUNCTION(Worker, "Alive", Alive, VT_I4, VTS_NONE)
DISP_FUNCTION(Worker, "Quit", Quit, VT_I4, VTS_NONE)
END_DISPATCH_MAP()

// Registers a Worker from a thread of its own, which runs its loop until the worker's Quit.
bool startWorkerThread() {
    // The thread refers to this local promise, which lives until done.get() returns; after
    // set_value the thread must not touch it again.
    std::promise<bool> registered;
    auto done = registered.get_future();
    std::thread([&registered] {
        // Created and registered on the new thread, so that calls to the object are served by this
        // thread's loop.
        auto* worker = new Worker;
        DWORD cookie = 0;
        bool ok = SUCCEEDED(RegisterActiveObject(worker->GetIDispatch(FALSE), kWorkerClass,
                                                 ACTIVEOBJECT_STRONG, &cookie));
        registered.set_value(ok);
        MSG msg;
        // Skipped when the registration failed: there is then nothing to serve and no cookie to
        // revoke.
        while (ok && GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        if (ok)
            RevokeActiveObject(cookie, nullptr);
        worker->ExternalRelease(); // what clients still hold ends with the thread
    }).detach();
    // Waits for the registration, so the server does not announce itself before the worker can be
    // found.
    return done.get();
}

// Runs the thread's messages as the loop named runs them: "get" (GetMessageA), "wait"
// (WaitMessage, then PeekMessageA until nothing is left) or "peek" (PeekMessageA in a loop that
// never sleeps), until WM_QUIT.
void runLoop(const std::string& style) {
    MSG msg;
    auto dispatch = [&msg] {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    };
    if (style == "get") {
        // GetMessageA returns 0 for the quit message and -1 for an error; the comparison with 0
        // ends the loop on both.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            dispatch();
        return;
    }
    for (;;) {
        if (style == "wait")
            WaitMessage();
        // Has to drain the queue completely: WaitMessage sleeps until something new arrives and
        // does not wake for messages already seen. In the "peek" style nothing waits, and the
        // outer loop spins.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Unlike GetMessageA, PeekMessageA hands out the quit message like any other, so it is
            // tested for here.
            if (msg.message == WM_QUIT)
                return;
            dispatch();
        }
    }
}

// The server: an application with two frames, registered with the probe, and a timer; runs its
// loop (as runLoop, "get" unless the first argument names another) until it is killed. With
// "worker" as the second argument, a Worker of another thread is registered too.
AFX_CHILD_MAIN(rot_server) {
    const std::string loop = args.empty() ? "get" : args[0];
    if (args.size() > 1 && args[1] == "worker" && !startWorkerThread())
        return 1;
    Journal journal;
    HostApp app(journal);
    // The two frames the clients walk; both are in the registry before the application can be
    // found.
    app.GetFrame(nullptr, true);
    app.GetFrame(nullptr, true);
    Probe probe(app);
    platform::registerProgId("Afxkit.TestServer", kAppClass);
    DWORD appCookie = 0;
    DWORD probeCookie = 0;
    // The strong registration holds a reference to the application, the weak one holds none to the
    // probe. The order matters to clients that read the table: the application is the first
    // record, the probe the second.
    if (FAILED(RegisterActiveObject(app.GetIDispatch(FALSE), kAppClass, ACTIVEOBJECT_STRONG,
                                    &appCookie)) ||
        FAILED(RegisterActiveObject(probe.GetIDispatch(FALSE), kProbeClass, ACTIVEOBJECT_WEAK,
                                    &probeCookie)))
        return 1;
    if (!SetTimer(nullptr, 0, 10, countTick))
        return 1;
    // The parent waits for this line, so it comes after the registrations and the timer. The flush
    // is needed because output to a pipe is buffered.
    std::printf("ready\n");
    std::fflush(stdout);
    runLoop(loop);
    return 0;
}

// The overloads choose the VARIANT type from the C++ type. Integers have to be written as long, as
// in arg(5L): a plain int converts equally well to long and double and does not compile.
VARIANT arg(long value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
// Lends the pointer without adding a reference, so the VARIANT is not to be cleared.
VARIANT arg(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}
VARIANT arg(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Calls a method by name (arguments first one first); the result is the caller's to clear.
HRESULT call(IDispatch* target, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result,
             EXCEPINFO* info = nullptr) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // No named arguments are passed, so the second pointer and the last count stay empty.
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()),
                      0};
    VariantInit(result);
    return target->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, info, nullptr);
}

IDispatch* callForDispatch(IDispatch* target, const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    EXPECT_EQ(call(target, name, std::move(args), &result), S_OK) << "calling a method";
    EXPECT_EQ(result.vt, VT_DISPATCH);
    return result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
}

// Answers -1 when the call fails, so a polling condition compares unequal instead of reading an
// unset value.
long callForLong(IDispatch* target, const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    HRESULT hr = call(target, name, std::move(args), &result);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    return SUCCEEDED(hr) ? result.lVal : -1;
}

IDispatch* activeObject(REFCLSID clsid) {
    IUnknown* unknown = nullptr;
    if (FAILED(GetActiveObject(clsid, nullptr, &unknown)) || !unknown)
        return nullptr;
    IDispatch* dispatch = nullptr;
    // If the object has no IDispatch the pointer stays null. Otherwise the query has added a
    // reference of its own, and the one held through `unknown` can go.
    unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    unknown->Release();
    return dispatch;
}

// Each test talks to a server process of its own, started on demand, and sees the server's state
// through the probe because it cannot read the counters of another process.
class RemoteAutomationTest : public PlatformTest {
protected:
    void startServer(const std::vector<std::string>& args = {}) {
        server_ = std::make_unique<ChildProcess>("rot_server", args, true);
        std::string line;
        // Returns once the server's objects can be found. A failed ASSERT leaves this helper but
        // not the calling test, which is why most tests check their first interface for null.
        ASSERT_TRUE(server_->readLine(line, 20s));
        ASSERT_EQ(line, "ready");
    }
    std::unique_ptr<ChildProcess> server_;
};

TEST_F(RemoteAutomationTest, AClientWalksTheServersFramesAsAnInProcessClientWould) {
    startServer();
    IDispatch* app = activeObject(kAppClass);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(callForLong(app, L"GetFrameCount"), 2);

    IDispatch* first = callForDispatch(app, L"GetFirstFrame");
    ASSERT_NE(first, nullptr);
    // The proxy goes back as an argument and has to be turned into the server's own frame;
    // otherwise the registry would not recognize it and would answer null.
    IDispatch* second = callForDispatch(app, L"GetNextFrame", {arg(first)});
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(callForDispatch(app, L"GetNextFrame", {arg(second)}), nullptr) << "past the last";

    // The same object comes back as the same proxy, so identities compare as in-process.
    IDispatch* again = callForDispatch(app, L"GetFirstFrame");
    EXPECT_EQ(again, first);
    IDispatch* view = callForDispatch(first, L"GetView");
    EXPECT_NE(view, nullptr) << "a frame's current view";
    IDispatch* made = callForDispatch(app, L"CreateFrame");
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(callForLong(app, L"GetFrameCount"), 2) << "a made frame is not registered";

    // `again` and `first` are one pointer that was answered twice, so it is listed twice and
    // released twice.
    for (IDispatch* p : {made, view, again, second, first, app})
        if (p)
            p->Release();
}

TEST_F(RemoteAutomationTest, ErrorsArriveAsTheyDoInProcess) {
    startServer();
    IDispatch* app = activeObject(kAppClass);
    ASSERT_NE(app, nullptr);
    VARIANT result;
    EXPECT_EQ(call(app, L"NoSuchMethod", {}, &result), DISP_E_UNKNOWNNAME);
    DISPID next = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"getnextframe")};
    ASSERT_EQ(app->GetIDsOfNames(IID_NULL, names, 1, 0, &next), S_OK) << "names ignore case";
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The member takes one argument and gets none; the server's own count check has to come back
    // unchanged.
    EXPECT_EQ(app->Invoke(next, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    VARIANT number = arg(5L);
    DISPPARAMS one{&number, nullptr, 1, 0};
    // Starts at a value that is no valid index here, so the 0 checked below must have been written
    // by the call.
    UINT argError = 99;
    EXPECT_EQ(app->Invoke(next, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, &argError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 0u);

    IDispatch* probe = activeObject(kProbeClass);
    ASSERT_NE(probe, nullptr);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // Letters outside ASCII and characters of several bytes show that the text survives the trip
    // in both directions.
    text.bstrVal = SysAllocString(L"grüße, 世界");
    ASSERT_EQ(call(probe, L"Echo", {text}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_STREQ(result.bstrVal, L"grüße, 世界");
    VariantClear(&result);
    VariantClear(&text);
    ASSERT_EQ(call(probe, L"Half", {arg(5.0)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 2.5);
    // A handler's exception arrives as the in-process caller would see it.
    EXCEPINFO info{};
    ASSERT_EQ(call(probe, L"Fail", {}, &result, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    ASSERT_NE(info.bstrDescription, nullptr);
    // The text of the C++ exception thrown by the probe, carried over the process boundary.
    EXPECT_STREQ(info.bstrDescription, L"the probe refuses");
    // The strings of an EXCEPINFO belong to the caller; SysFreeString accepts a null one.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    probe->Release();
    app->Release();
}

TEST_F(RemoteAutomationTest, ProgramIdsOfRunningServersAreKnownToClients) {
    startServer();
    CLSID found{};
    ASSERT_EQ(CLSIDFromProgID(L"Afxkit.TestServer", &found), S_OK);
    EXPECT_TRUE(found == kAppClass);
    LPOLESTR name = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kAppClass, &name), S_OK);
    EXPECT_STREQ(name, L"Afxkit.TestServer");
    // The name was allocated for the caller with the COM task allocator and has to be returned to
    // it.
    CoTaskMemFree(name);
    EXPECT_EQ(CLSIDFromProgID(L"Afxkit.Nobody", &found), CO_E_CLASSSTRING);
    auto records = platform::activeObjects();
    // The application and the probe, in the order the server registered them; only the first has a
    // program ID, and only the second is weak.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].process.pid, server_->pid());
    EXPECT_EQ(records[0].progId, "Afxkit.TestServer");
    EXPECT_TRUE(records[1].weak);
}

TEST_F(RemoteAutomationTest, AServerKilledMidCallAnswersTheClientAtOnce) {
    startServer();
    IDispatch* probe = activeObject(kProbeClass);
    ASSERT_NE(probe, nullptr);
    // The call blocks its thread for as long as the server sleeps, so it runs on another one while
    // this thread kills the server.
    auto pending = std::async(std::launch::async, [probe] {
        VARIANT result;
        return call(probe, L"Hang", {arg(20000L)}, &result);
    });
    // Gives the call time to reach the server, so that the kill comes in the middle of it.
    std::this_thread::sleep_for(300ms);
    server_->kill(SIGKILL);
    // Shorter than the 20 seconds of the Hang, so an answer within this time comes from the lost
    // connection and not from the method.
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "the call hangs";
    EXPECT_EQ(pending.get(), RPC_E_DISCONNECTED);
    VARIANT result;
    // A later call on the same proxy gets the same error; the proxy itself still has to be
    // released.
    EXPECT_EQ(call(probe, L"AppRefs", {}, &result), RPC_E_DISCONNECTED);
    probe->Release();
    server_->wait(10s); // the kernel has taken the process down, not only signalled it
    IUnknown* gone = nullptr;
    EXPECT_EQ(GetActiveObject(kAppClass, nullptr, &gone), MK_E_UNAVAILABLE)
        << "a killed server's registrations end with it";
}

TEST_F(RemoteAutomationTest, TheServerAnswersWhicheverWayItsLoopWaitsAndItsTimerStillTicks) {
    for (const char* loop : {"get", "wait", "peek"}) {
        SCOPED_TRACE(loop);
        startServer({loop});
        IDispatch* app = activeObject(kAppClass);
        IDispatch* probe = activeObject(kProbeClass);
        ASSERT_NE(app, nullptr);
        ASSERT_NE(probe, nullptr);
        // Repeated calls also catch a loop that answers the first one and then sleeps through the
        // rest.
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(callForLong(app, L"GetFrameCount"), 2) << "call " << i;
        const long ticks = callForLong(probe, L"Ticks");
        // Three more periods of a 10 ms timer: serving calls must not keep the loop from
        // dispatching its timer messages.
        EXPECT_TRUE(waitUntil([&] { return callForLong(probe, L"Ticks") >= ticks + 3; }))
            << "the timer of a thread that serves calls";
        app->Release();
        probe->Release();
        // Ends this server before the next round registers the same class IDs.
        server_.reset();
    }
}

TEST_F(RemoteAutomationTest, CallsToAServerThreadThatHasEndedAnswerAtOnceThatItHasGone) {
    startServer({"get", "worker"});
    // The first call of the session is to the worker, whose thread then reads the session.
    IDispatch* worker = activeObject(kWorkerClass);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(callForLong(worker, L"Alive"), 1);
    EXPECT_EQ(callForLong(worker, L"Quit"), 1);
    auto after = std::async(std::launch::async, [worker] {
        VARIANT result;
        HRESULT hr = S_OK;
        // Quit is answered before the thread has ended, so the first calls may still succeed. The
        // loop goes on until one fails, for at least 4 seconds (2000 times 2 ms) if none does.
        for (int i = 0; i < 2000 && hr == S_OK; ++i) {
            hr = call(worker, L"Alive", {}, &result);
            std::this_thread::sleep_for(2ms);
        }
        return hr;
    });
    ASSERT_EQ(after.wait_for(10s), std::future_status::ready) << "a call to the ended thread hangs";
    // The precise error matters: the loop also ends with S_OK when its rounds run out.
    EXPECT_EQ(after.get(), RPC_E_DISCONNECTED);
    // The same session still reaches the objects of the threads that live.
    IDispatch* app = activeObject(kAppClass);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(callForLong(app, L"GetFrameCount"), 2);
    app->Release();
    worker->Release();
}

TEST_F(RemoteAutomationTest, AForkedChildOfTheServerLeavesTheServersSessionsToIt) {
#if defined(__SANITIZE_THREAD__)
    // Two tests are needed because compilers announce the sanitizer differently. The __has_feature
    // check is nested, since a compiler without it could not parse it in a combined condition.
    GTEST_SKIP() << "ThreadSanitizer does not follow a multi-threaded process's forked child";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer does not follow a multi-threaded process's forked child";
#endif
#endif
    startServer();
    // The probe's thread reads the session, and is the one that forks: the child has its copy
    // of the thread's queue, and waits on it for a second.
    IDispatch* probe = activeObject(kProbeClass);
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(callForLong(probe, L"ForkWaiter", {arg(1000L)}), 1);
    long last = callForLong(probe, L"Count");
    // Runs longer than the child's 1000 ms, so it covers the time with two copies of the queue as
    // well as the child's exit.
    for (auto end = std::chrono::steady_clock::now() + 1500ms;
         std::chrono::steady_clock::now() < end;) {
        long count = callForLong(probe, L"Count");
        // A call taken by the child would advance the child's counter and not the server's: the
        // number would repeat or jump instead of rising by one.
        ASSERT_EQ(count, last + 1) << "a call answered by another copy of the server";
        last = count;
    }
    probe->Release();
}

// A client that holds proxies for the application and both frames until it is killed.
AFX_CHILD_MAIN(rot_holder) {
    IDispatch* app = activeObject(kAppClass);
    if (!app)
        return 1;
    IDispatch* first = callForDispatch(app, L"GetFirstFrame");
    IDispatch* second = callForDispatch(app, L"GetNextFrame", {arg(first)});
    // Printed when the references are held, so the test can count them. The process then sleeps
    // without releasing anything, until the signal ends it.
    std::printf("%s\n", first && second ? "holding" : "failed");
    std::fflush(stdout);
    ::pause();
    return 0;
}

TEST_F(RemoteAutomationTest, AKilledClientsReferencesAreReleased) {
    startServer();
    IDispatch* probe = activeObject(kProbeClass);
    ASSERT_NE(probe, nullptr);
    // Baselines taken before the other client exists; this test's own proxy is for the probe and
    // does not count here.
    const long app = callForLong(probe, L"AppRefs");
    const long frame0 = callForLong(probe, L"FrameRefs", {arg(0L)});
    const long frame1 = callForLong(probe, L"FrameRefs", {arg(1L)});
    {
        ChildProcess holder("rot_holder", {}, true);
        std::string line;
        ASSERT_TRUE(holder.readLine(line, 20s));
        ASSERT_EQ(line, "holding");
        EXPECT_EQ(callForLong(probe, L"AppRefs"), app + 1) << "one reference per proxy";
        EXPECT_EQ(callForLong(probe, L"FrameRefs", {arg(0L)}), frame0 + 1);
        // SIGKILL leaves the client no chance to release its proxies, so the server has to do it
        // when the session ends.
        holder.kill(SIGKILL);
        holder.wait(10s);
    }
    // The server notices the end of the session in its own time, so the counts are polled until
    // the three are back at their baselines.
    EXPECT_TRUE(waitUntil([&] {
        return callForLong(probe, L"AppRefs") == app &&
               callForLong(probe, L"FrameRefs", {arg(0L)}) == frame0 &&
               callForLong(probe, L"FrameRefs", {arg(1L)}) == frame1;
    }));
    probe->Release();
}

TEST_F(RemoteAutomationTest, ReleasingTheLastProxyReleasesTheServersReference) {
    startServer();
    IDispatch* probe = activeObject(kProbeClass);
    ASSERT_NE(probe, nullptr);
    const long before = callForLong(probe, L"FrameRefs", {arg(0L)});
    IDispatch* app = activeObject(kAppClass);
    ASSERT_NE(app, nullptr);
    IDispatch* first = callForDispatch(app, L"GetFirstFrame");
    IDispatch* again = callForDispatch(app, L"GetFirstFrame");
    // Two answers, one proxy: the client counts two references locally while the server holds one
    // for the proxy.
    ASSERT_EQ(first, again);
    EXPECT_EQ(callForLong(probe, L"FrameRefs", {arg(0L)}), before + 1);
    first->Release();
    EXPECT_EQ(callForLong(probe, L"FrameRefs", {arg(0L)}), before + 1)
        << "one proxy reference left";
    again->Release();
    // Checked without polling: the last Release has to take effect in the server before the next
    // call is answered.
    EXPECT_EQ(callForLong(probe, L"FrameRefs", {arg(0L)}), before);
    app->Release();
    probe->Release();
}

// Raw messages on a session, as a hostile or broken client would send them.
class RawSession {
public:
    // Finds the server through its entries in the table, so it must have registered something
    // already. If no session can be opened, open() answers false.
    explicit RawSession(pid_t pid) {
        for (const auto& r : platform::activeObjects())
            if (r.process.pid == pid)
                process_ = r.process;
        fd_ = platform::DesktopChannel::openSession(process_, 5s);
    }
    ~RawSession() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool open() const { return fd_ >= 0; }
    // The answer's result code, or 1 when no answer came.
    HRESULT ask(const std::string& bytes, std::string* values = nullptr) {
        // Each message is one send and has to go out whole. MSG_NOSIGNAL turns a closed connection
        // into an error instead of a signal that would end the test.
        if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
            return 1;
        std::string in(platform::wire::kMaxMessage, '\0');
        pollfd p{fd_, POLLIN, 0};
        // A server that does not answer fails the case after 10 seconds instead of blocking the
        // test.
        if (::poll(&p, 1, 10000) <= 0)
            return 1;
        ssize_t n = ::recv(fd_, in.data(), in.size(), 0);
        // An answer has a header of 8 bytes with the result code in the second four; what follows
        // are the returned values. Anything shorter counts as no answer.
        if (n < 8)
            return 1;
        in.resize(std::size_t(n));
        if (values)
            *values = in.substr(8);
        std::int32_t hr;
        std::memcpy(&hr, in.data() + 4, 4);
        return hr;
    }

private:
    platform::DesktopProcess process_;
    int fd_ = -1;
};

// Puts the two header words in front, the fixed one and the operation, and lets the body add the
// rest. The cases below leave fields out of the body to make messages that are too short.
std::string message(std::uint32_t op, const std::function<void(platform::wire::Writer&)>& body) {
    platform::wire::Writer w;
    w.u32(0x41465843);
    w.u32(op);
    body(w);
    return w.take();
}

TEST_F(RemoteAutomationTest, BadMessagesGetAnErrorAnswerAndChangeNothing) {
    startServer();
    IDispatch* probe = activeObject(kProbeClass);
    ASSERT_NE(probe, nullptr);
    const long before = callForLong(probe, L"AppRefs");
    RawSession raw(server_->pid());
    ASSERT_TRUE(raw.open());
    std::string values;
    // The root of the application, handed out once on this session: object 1.
    ASSERT_EQ(raw.ask(message(1, [](auto& w) { w.u32(1); }), &values), S_OK);
    std::uint64_t root = 0;
    // The answer carries the object's number in 8 bytes; the messages below name the application
    // by it.
    ASSERT_EQ(values.size(), 8u);
    std::memcpy(&root, values.data(), 8);

    // Each case is a message and the code it must be refused with; `what` names it in a failure.
    struct Case {
        const char* what;
        std::string bytes;
        HRESULT expected;
    } cases[] = {
        {"truncated header", std::string("AFX"), RPC_E_INVALID_DATAPACKET},
        {"wrong magic", std::string("XXXXYYYYZZZZZZZZ"), RPC_E_INVALID_DATAPACKET},
        {"unknown operation", message(9, [](auto& w) { w.u64(1); }), RPC_E_INVALID_DATAPACKET},
        {"oversized", std::string(platform::wire::kMaxMessage + 16, 'x'), RPC_E_INVALID_DATAPACKET},
        {"unknown registration", message(1, [](auto& w) { w.u32(4242); }), MK_E_UNAVAILABLE},
        {"object never handed out",
         message(3,
                 [](auto& w) {
                     // The rest of the message is complete, so the refusal is due to the object
                     // number alone.
                     w.u64(777);
                     w.i32(0);
                     w.u16(1);
                     w.u8(1);
                     w.u32(0);
                     w.u32(0);
                 }),
         RPC_E_INVALID_OBJECT},
        {"truncated invoke",
         message(3,
                 [&](auto& w) {
                     // Stops after the member's number, before the fields that the complete
                     // messages carry.
                     w.u64(root);
                     w.i32(0);
                 }),
         RPC_E_INVALID_DATAPACKET},
        {"an argument of no known type",
         message(3,
                 [&](auto& w) {
                     w.u64(root);
                     w.i32(1);
                     w.u16(1);
                     w.u8(1);
                     w.u32(1);
                     // The type has no value after it, because the server has to refuse the type
                     // before it reads one.
                     w.u16(0x99);
                 }),
         DISP_E_BADVARTYPE},
        {"a boolean that is neither true nor false",
         message(3,
                 [&](auto& w) {
                     w.u64(root);
                     w.i32(1);
                     w.u16(1);
                     w.u8(1);
                     w.u32(1);
                     w.u16(VT_BOOL);
                     // A VARIANT_BOOL is 0 or -1; 7 has the right size but is neither.
                     w.u16(7);
                     w.u32(0);
                 }),
         E_INVALIDARG},
        {"an object argument never handed out",
         message(3,
                 [&](auto& w) {
                     w.u64(root);
                     w.i32(1);
                     w.u16(1);
                     w.u8(1);
                     w.u32(1);
                     w.u16(VT_DISPATCH);
                     // The target is valid here and the argument is not, so numbers inside
                     // arguments have to be checked like the target's.
                     w.u64(555);
                     w.u32(0);
                 }),
         RPC_E_INVALID_OBJECT},
        {"a name list that runs short",
         message(2,
                 [&](auto& w) {
                     w.u64(root);
                     // Announces three names and supplies one.
                     w.u32(3);
                     w.text(L"x", 1);
                 }),
         RPC_E_INVALID_DATAPACKET},
        {"releasing more than was handed out",
         message(4,
                 [&](auto& w) {
                     w.u64(root);
                     // One reference was handed out and two are given back. The request is refused
                     // as a whole: the count checked after it still includes the one reference.
                     w.u32(2);
                 }),
         E_INVALIDARG},
        {"releasing what was never handed out",
         message(4,
                 [](auto& w) {
                     w.u64(99);
                     w.u32(1);
                 }),
         RPC_E_INVALID_OBJECT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raw.ask(c.bytes), c.expected) << c.what;
        // The extra one is the reference this raw session holds. Asking through the probe also
        // shows that the server still serves its other client after the bad message.
        EXPECT_EQ(callForLong(probe, L"AppRefs"), before + 1) << "after " << c.what;
    }
    // The session still works, and a proper release gives the reference back, once.
    EXPECT_EQ(raw.ask(message(4,
                              [&](auto& w) {
                                  w.u64(root);
                                  w.u32(1);
                              })),
              S_OK);
    EXPECT_EQ(callForLong(probe, L"AppRefs"), before);
    // The first release used up the object's one reference, so its number is now as unknown as one
    // never handed out.
    EXPECT_EQ(raw.ask(message(4,
                              [&](auto& w) {
                                  w.u64(root);
                                  w.u32(1);
                              })),
              RPC_E_INVALID_OBJECT)
        << "an object already released";
    EXPECT_EQ(callForLong(probe, L"AppRefs"), before);
    probe->Release();
}

// Lists and asks for the server's objects, as another user when asked (root only, keeping the
// capability to reach the private directory, so that only the kernel's credentials tell it
// apart). Prints the number of records seen and GetActiveObject's result.
AFX_CHILD_MAIN(rot_stranger) {
    // The flag has to be set before the user changes, since the kernel would otherwise drop the
    // capabilities together with the root identity. Exit code 77 tells the parent that the system
    // refused one of the steps.
    if (args.at(0) == "stranger" && (::prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP) != 0 ||
                                     ::setresuid(65534, 65534, 65534) != 0))
        return 77;
    IUnknown* unknown = nullptr;
    HRESULT hr = GetActiveObject(kAppClass, nullptr, &unknown);
    // Printed whether or not the server was reached; the parent compares the whole line.
    std::printf("%zu %08X\n", platform::activeObjects().size(), unsigned(hr));
    std::fflush(stdout);
    if (unknown)
        unknown->Release();
    return 0;
}

TEST_F(RemoteAutomationTest, OnlyProcessesOfTheSameUserSeeTheTable) {
    startServer();
    // Runs the child to its end and answers the line it printed, or "skip" when it could not
    // become another user.
    auto run = [](const char* who) {
        ChildProcess child("rot_stranger", {who}, true);
        std::string line;
        child.readLine(line, 20s);
        int status = child.wait(20s);
        return status == 77 ? std::string("skip") : line;
    };
    // Two records, the application and the probe, and S_OK: the control case, which shows that the
    // child can see the table when the user is the same.
    EXPECT_EQ(run("same"), "2 00000000");
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a child as another user";
    std::string stranger = run("stranger");
    if (stranger == "skip")
        GTEST_SKIP() << "this system does not let a child keep access as another user";
    // No records, and the code of MK_E_UNAVAILABLE: to another user the server looks as if it were
    // not running.
    EXPECT_EQ(stranger, "0 800401E3") << "another user saw or reached the server";
}

} // namespace
} // namespace afx::test

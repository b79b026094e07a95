// Idle functions, run one per idle call by the application's real message loop: a message
// that arrives during an idle period ends it, and the next period starts again at the first
// function; functions may register and unregister from inside Execute.
#include "tests/support/HostFixture.h"

#include "platform/Win32.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace afx::test {
namespace {

using Names = std::vector<std::string>;

class RecordingIdle : public AFXIdleFunction {
public:
    RecordingIdle(Journal& journal, std::string name, bool answer = false)
        : journal_(journal), name_(std::move(name)), answer_(answer) {}
    bool Execute() const override {
        journal_.record(name_);
        ++runs;
        if (action)
            action(runs);
        return answer_;
    }
    std::function<void(int run)> action;
    mutable int runs = 0;

private:
    Journal& journal_;
    std::string name_;
    bool answer_;
};

void postWake() {
    ::PostThreadMessageA(::GetCurrentThreadId(), WM_USER + 1, 0, 0);
}

class IdleTest : public HostTest {
protected:
    // Runs the application's message loop until the quit message; false if the watchdog
    // had to end it.
    bool runLoop() {
        afx::test::LoopWatchdog watchdog(std::chrono::seconds(20), 0);
        app->Run();
        return !watchdog.fired();
    }
};

TEST_F(IdleTest, MessageDuringAPeriodEndsItAndTheNextStartsAtTheFirstFunction) {
    RecordingIdle a(journal, "A"), b(journal, "B", true), c(journal, "C");
    b.action = [](int run) {
        if (run == 1)
            postWake();
    };
    c.action = [](int) { ::PostQuitMessage(0); };
    app->RegisterIdleFunction(&a);
    app->RegisterIdleFunction(&b);
    app->RegisterIdleFunction(&c);
    ASSERT_TRUE(runLoop());
    EXPECT_EQ(journal.entries(), (Names{"A", "B", "A", "B", "C"}));
}

TEST_F(IdleTest, FunctionRegisteredDuringAPeriodStillRunsInIt) {
    RecordingIdle a(journal, "A"), b(journal, "B"), d(journal, "D");
    a.action = [&](int run) {
        if (run == 1)
            app->RegisterIdleFunction(&d);
    };
    d.action = [](int) { ::PostQuitMessage(0); };
    app->RegisterIdleFunction(&a);
    app->RegisterIdleFunction(&b);
    ASSERT_TRUE(runLoop());
    EXPECT_EQ(journal.entries(), (Names{"A", "B", "D"}));
}

TEST_F(IdleTest, RemovingAnEarlierFunctionMakesTheNextOneMissThePeriod) {
    RecordingIdle a(journal, "A"), b(journal, "B"), c(journal, "C");
    b.action = [&](int run) {
        if (run == 1) {
            app->UnregisterIdleFunction(&a);
            postWake();
        }
    };
    c.action = [](int) { ::PostQuitMessage(0); };
    app->RegisterIdleFunction(&a);
    app->RegisterIdleFunction(&b);
    app->RegisterIdleFunction(&c);
    ASSERT_TRUE(runLoop());
    // C moved into B's place after B's turn, so it waits for the next period.
    EXPECT_EQ(journal.entries(), (Names{"A", "B", "B", "C"}));
}

TEST_F(IdleTest, OneFunctionPerCallInRegistrationOrderWhateverItAnswers) {
    RecordingIdle a(journal, "A", false), b(journal, "B", true), c(journal, "C");
    struct Call {
        LONG count;
        BOOL answer;
        const char* ran;
    };
    EXPECT_EQ(app->OnIdle(0), TRUE);
    EXPECT_EQ(app->OnIdle(1), TRUE);
    EXPECT_EQ(app->OnIdle(2), FALSE);
    EXPECT_TRUE(journal.entries().empty());

    app->RegisterIdleFunction(&a);
    app->RegisterIdleFunction(&b);
    app->RegisterIdleFunction(&c);
    app->RegisterIdleFunction(&a);
    for (Call call : {Call{2, TRUE, "A"}, Call{3, TRUE, "B"}, Call{4, TRUE, "C"},
                      Call{5, TRUE, "A"}, Call{6, FALSE, nullptr}}) {
        journal.clear();
        EXPECT_EQ(app->OnIdle(call.count), call.answer) << call.count;
        EXPECT_EQ(journal.entries(), call.ran ? Names{call.ran} : Names{}) << call.count;
    }

    // Unregistering removes the earlier of two places; an unknown function changes nothing.
    RecordingIdle stranger(journal, "S");
    app->UnregisterIdleFunction(&stranger);
    app->UnregisterIdleFunction(&a);
    EXPECT_EQ(app->m_idleFunctions, (std::vector<AFXIdleFunction*>{&b, &c, &a}));
}

} // namespace
} // namespace afx::test

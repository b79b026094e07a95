/*
 * Builds traces from a flag word or a settings file, sends messages through them and compares what
 * arrives on the debugger stream, the log file, the serial line and the console. The fixture's
 * listener records the debugger stream, and many tests measure the log file and the
 * pseudo-terminal that plays the serial line against that record. Settings have to be written
 * before the trace is constructed, as its fields are filled from them by then. Later tests use
 * several threads or stop a channel's reader, to show that lines stay whole and callers are not
 * held up.
 */
#include "diag/AFXTrace.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/PseudoTerminal.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using afx::test::PseudoTerminal;
using namespace std::chrono_literals;

const std::string kPrimer = [] {
    std::string s;
    for (int i = 0; i < 55; ++i)
        s += "\r\n";
    return s;
}();
const std::string kBanner = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\r\n"
                            "!!! Trace buffer overflow !!!\r\n"
                            "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\r\n";
// 54 characters and a line end make 56 bytes. A log header has one of these at its start and one
// at its end, so tests search for the second from offset 56 to find where the messages begin.
const std::string kSeparator = std::string(54, '=') + "\r\n";
// 8 characters of date, a space, 8 of time and a space make the 18 characters that are cut off to
// get at a message.
const std::regex kStamp(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d )");

class Trace : public afx::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The listener runs on whichever thread is tracing, so it and heard() share mutex_.
        listener_ = afx::platform::addDebugOutputListener([this](std::string_view text) {
            std::lock_guard lock(mutex_);
            heard_.emplace_back(text);
        });
    }
    void TearDown() override {
        // The listener holds a pointer to this fixture, so it goes before anything else is taken
        // down. AFXDeleteTrace then clears the process-wide object, so a test that stopped
        // half-way leaves none to the next.
        afx::platform::removeDebugOutputListener(listener_);
        AFXDeleteTrace();
        PlatformTest::TearDown();
    }

    void settings(const std::string& body) const {
        // Opening the stream truncates the file, so a call replaces the earlier settings as a
        // whole and does not add to them.
        std::ofstream(temp().file("config/ZQDebug.ini")) << "[Debug]\n" << body;
    }
    std::vector<std::string> heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The message part of a line: what follows the stamp, without the line end.
    static std::string message(const std::string& line) {
        EXPECT_TRUE(std::regex_search(line, kStamp, std::regex_constants::match_continuous))
            << line;
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
        // 18 is the length of the stamp, and 20 is the stamp with the two characters of the line
        // end. A line of 30 characters gives a message of 10.
        return line.substr(18, line.size() - 20);
    }

    std::mutex mutex_;
    std::vector<std::string> heard_;
    int listener_ = 0;
};

TEST_F(Trace, FlagWordComesFromTheConstructorOrTheSettings) {
    // A flag word of 0 makes the constructor take the flags from the settings; another value is
    // used as it is and the settings' flags are ignored, as the last case shows. Console, LogFile,
    // the no-serial flag and Suppress stand at bits 0 to 3, so together they are 1 + 2 + 4 + 8 =
    // 15.
    struct Case {
        const char* ini; // null: no settings file
        UINT flags;
        UINT expected;
    } cases[] = {
        {nullptr, 0, AFXTRACE_NOCOM},
        {"ComOutput=1\n", 0, 0},
        {"Console=1\nLogFile=1\nComOutput=1\n", 0, AFXTRACE_CONSOLE | AFXTRACE_LOGFILE},
        {"Console=1\nLogFile=1\nComOutput=0\nSuppress=1\n", 0, 15},
        {"Console=2\nComOutput=1\n", 0, AFXTRACE_LOGFILE},
        {"Suppress=2\n", 0, 0x14}, // lands above the suppression bit
        {"ComOutput=-1\n", 0, 0},
        {"Console=1\nSuppress=1\n", AFXTRACE_LOGFILE, AFXTRACE_LOGFILE},
    };
    // Values are shifted into place without being cut to one bit: Console=2 gives 2, the log
    // file's flag, and Suppress=2 gives 2 << 3 = 16, which with the no-serial flag 4 is 0x14.
    // ComOutput works the other way round: a nonzero value, -1 included, clears the no-serial
    // flag, and 0 or no entry sets it.
    for (const auto& c : cases) {
        std::filesystem::remove(temp().file("config/ZQDebug.ini"));
        if (c.ini)
            settings(c.ini);
        AFXTrace trace(nullptr, c.flags);
        EXPECT_EQ(trace.m_nFlags, c.expected) << (c.ini ? c.ini : "(no file)") << c.flags;
    }
}

TEST_F(Trace, SerialSettingsAndNamesComeFromTheSettings) {
    AFXTrace defaults(nullptr, AFXTRACE_NOCOM);
    EXPECT_EQ(defaults.m_nBaudRate, 9600u);
    EXPECT_EQ(defaults.m_nDataBits, 8u);
    EXPECT_EQ(defaults.m_nParity, 0u);
    // The number is the Windows code for stop bits, where 0 is one, 1 is one and a half and 2 is
    // two.
    EXPECT_EQ(defaults.m_nStopBits, 1u) << "one and a half stop bits by default";
    EXPECT_EQ(defaults.m_strComPort, "COM1");
    EXPECT_EQ(defaults.m_strLogFileName, "");
    EXPECT_STREQ(defaults.m_pszLineEnd, "\r\n");

    settings("LogFileName=from.ini\nComBaudRate=19200\nComDataByteSize=7\nComParity=2\n"
             "ComStopBit=2\nComPort=/dev/ttyUSB3\n");
    AFXTrace fromFile(nullptr, AFXTRACE_NOCOM);
    EXPECT_EQ(fromFile.m_strLogFileName, "from.ini");
    EXPECT_EQ(fromFile.m_nBaudRate, 19200u);
    EXPECT_EQ(fromFile.m_nDataBits, 7u);
    EXPECT_EQ(fromFile.m_nParity, 2u);
    EXPECT_EQ(fromFile.m_nStopBits, 2u);
    EXPECT_EQ(fromFile.m_strComPort, "/dev/ttyUSB3");
    AFXTrace named("given.log", AFXTRACE_NOCOM);
    EXPECT_EQ(named.m_strLogFileName, "given.log") << "the constructor's name wins";
}

TEST_F(Trace, LinesCarryStampSenderAndMessageOnEveryChannel) {
    std::string log = temp().file("trace.log");
    {
        AFXTrace trace(log.c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
        trace.Trace("Opening view %d", 3);
        // The sender is printed in upper-case hexadecimal, padded to the pointer's width: 16
        // digits on a 64-bit build, 8 on a 32-bit one. A null sender prints nothing, not even a
        // row of zeros.
        trace.TraceFrom(reinterpret_cast<void*>(0x12ff7c), "from %s", "sender");
        trace.TraceFrom(nullptr, "own line end\n");
    }
    auto lines = heard();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(message(lines[0]), "Opening view 3");
    EXPECT_EQ(message(lines[1]),
              sizeof(void*) == 8 ? "000000000012FF7C from sender" : "0012FF7C from sender");
    EXPECT_EQ(message(lines[2]), "own line end\n");
    std::string content = read(log);
    std::string header =
        content.substr(0, content.size() - lines[0].size() - lines[1].size() - lines[2].size());
    EXPECT_EQ(content.substr(header.size()), lines[0] + lines[1] + lines[2])
        << "the debugger hears what the log file holds";
}

TEST_F(Trace, LogHeaderComesOnceBehindOldContentInUniversalTime) {
    ::setenv("TZ", "UTC-11", 1); // local time is far from universal time
    ::tzset();
    std::string log = temp().file("trace.log");
    std::ofstream(log, std::ios::binary) << "old line\r\n";
    // The clock is read before and after, as the minute may change while the trace is written; the
    // header has to agree with one of the two.
    SYSTEMTIME before;
    GetSystemTime(&before);
    {
        AFXTrace trace(log.c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
        trace.Trace("first");
        trace.Trace("second");
    }
    SYSTEMTIME after;
    GetSystemTime(&after);
    ::unsetenv("TZ");
    ::tzset();

    std::string content = read(log);
    ASSERT_EQ(content.rfind("old line\r\n" + kSeparator + "Log Date: ", 0), 0u) << content;
    std::smatch m;
    std::string rest = content.substr(10 + kSeparator.size());
    ASSERT_TRUE(std::regex_search(rest, m,
                                  std::regex(R"(^Log Date: (\d+)/(\d+)/(\d+) - (\d+):(\d+)\r\n)")));
    bool matchesBefore = std::stoi(m[4]) == before.wHour && std::stoi(m[5]) == before.wMinute;
    bool matchesAfter = std::stoi(m[4]) == after.wHour && std::stoi(m[5]) == after.wMinute;
    EXPECT_TRUE(matchesBefore || matchesAfter) << m[0];
    EXPECT_EQ(std::stoi(m[3]), after.wYear);
    // Reading the text as a number and writing it out again drops a leading zero, so "05" would
    // come back as "5" and differ.
    EXPECT_EQ(m[5].str(), std::to_string(std::stoi(m[5]))) << "numbers are not padded";
    rest = rest.substr(m[0].length());
    ASSERT_EQ(rest.rfind(kSeparator, 0), 0u);
    rest = rest.substr(kSeparator.size());
    auto lines = heard();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(rest, lines[0] + lines[1]);
    EXPECT_EQ(message(lines[0]), "first");
}

TEST_F(Trace, ALogFileThatOpensLateGetsTheHeaderThen) {
    std::string dir = temp().file("later");
    std::string log = dir + "/trace.log";
    AFXTrace trace(log.c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
    // The directory is not there yet, so the log cannot be opened. This line reaches the debugger
    // but is not kept for the file. The open is tried again with the next message, and the header
    // is written when it succeeds.
    trace.Trace("lost");
    EXPECT_FALSE(std::filesystem::exists(log));
    std::filesystem::create_directory(dir);
    trace.Trace("kept");
    trace.Trace("also kept");
    std::string content = read(log);
    EXPECT_EQ(content.find("lost"), std::string::npos);
    ASSERT_EQ(content.rfind(kSeparator + "Log Date: ", 0), 0u);
    auto second = content.find(kSeparator, kSeparator.size());
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(content.find(kSeparator, second + 1), std::string::npos) << "one header only";
    auto lines = heard();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(content.substr(second + kSeparator.size()), lines[1] + lines[2]);
}

TEST_F(Trace, TwoTracesOnOneLogKeepEachOthersLines) {
    std::string log = temp().file("shared.log");
    AFXTrace a(log.c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
    AFXTrace b(log.c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
    // The objects write in turn. If each wrote from its own remembered position instead of the end
    // of the file, one would overwrite the other's lines.
    a.Trace("a1");
    b.Trace("b1");
    a.Trace("a2");
    b.Trace("b2");
    std::string content = read(log);
    for (const char* text : {"a1\r\n", "b1\r\n", "a2\r\n", "b2\r\n"})
        EXPECT_NE(content.find(text), std::string::npos) << text << " lost from\n" << content;
    EXPECT_LT(content.find("a1"), content.find("b1"));
    EXPECT_LT(content.find("b1"), content.find("a2"));
}

TEST_F(Trace, WithBothNamesEmptyTheLogNeverOpens) {
    // The flags are nonzero and no settings file exists, so neither source gives a name. The log
    // channel stays closed, and tracing carries on without it.
    AFXTrace trace("", AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
    trace.Trace("x");
    EXPECT_EQ(trace.m_hLogFile, nullptr);
    EXPECT_FALSE(trace.m_bHeaderWritten);
    EXPECT_EQ(heard().size(), 1u) << "the debugger still hears it";
}

TEST_F(Trace, OverflowBannerAt1024CharactersAndNotAt1023) {
    std::string log = temp().file("trace.log");
    AFXTrace trace(log.c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
    // 1023 characters are the most one message holds. With 1024 or more the banner goes out first,
    // without a stamp and as a piece of its own, followed by the first 1023 characters. The four
    // calls therefore make 1 + 2 + 2 + 1 = 6 pieces.
    std::string fits(1023, 'a'), overflows(1024, 'b'), huge(5000, 'c');
    trace.Trace("%s", fits.c_str());
    trace.Trace("%s", overflows.c_str());
    trace.Trace("%s", huge.c_str());
    trace.Trace("next");
    auto lines = heard();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(message(lines[0]), fits);
    EXPECT_EQ(lines[1], kBanner);
    EXPECT_EQ(message(lines[2]), overflows.substr(0, 1023));
    EXPECT_EQ(lines[3], kBanner);
    EXPECT_EQ(message(lines[4]), huge.substr(0, 1023));
    EXPECT_EQ(message(lines[5]), "next");
    std::string content = read(log);
    std::string all;
    for (const auto& l : lines)
        all += l;
    EXPECT_EQ(content.substr(content.size() - all.size()), all);
}

TEST_F(Trace, SerialLineGetsTheLineEndsOnceThenEachMessage) {
    PseudoTerminal pty;
    settings("ComOutput=1\nComStopBit=0\nComBaudRate=19200\nComPort=" + pty.slavePath() + "\n");
    AFXTrace trace(nullptr, 0);
    ASSERT_EQ(trace.m_nFlags, 0u);
    trace.Trace("one");
    trace.Trace("two");
    auto lines = heard();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(pty.read(kPrimer.size() + lines[0].size() + lines[1].size()),
              kPrimer + lines[0] + lines[1]);
    termios t{};
    tcgetattr(pty.slave(), &t);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200)) << "the settings reached the line";

    // Between messages the port is free for anyone.
    HANDLE other = CreateFileA(pty.slavePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    // A share mode of 0 asks for the port alone, so this open would fail if the trace kept its
    // handle between messages.
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
}

TEST_F(Trace, APortHeldByAnotherIsSkippedAndRetried) {
    PseudoTerminal pty;
    settings("ComOutput=1\nComPort=" + pty.slavePath() + "\n");
    AFXTrace trace(nullptr, 0);
    HANDLE holder = CreateFileA(pty.slavePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    trace.Trace("while held");
    EXPECT_EQ(pty.drain(50ms), "");
    // A message that found the port taken must not count as the priming; otherwise the line would
    // go without its line ends once it is free.
    EXPECT_FALSE(trace.m_bComPrimed);
    CloseHandle(holder);
    trace.Trace("after release");
    auto lines = heard();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(message(lines[0]), "while held");
    EXPECT_EQ(pty.read(kPrimer.size() + lines[1].size()), kPrimer + lines[1]);
    trace.Trace("third");
    EXPECT_EQ(pty.read(heard()[2].size()), heard()[2]) << "no second priming";
}

// Holds the trace lock from another thread: its message waits in the debugger listener.
class HeldTraceLock {
public:
    // Returns once the other thread is inside the listener, so the code that follows can rely on a
    // trace call being stuck half-way, unless the wait ran out, which held() tells. Both waits end
    // after 20 seconds, so trouble shows up as a failed check and not as a hang.
    explicit HeldTraceLock(AFXTrace& holder) {
        id_ = afx::platform::addDebugOutputListener([this](std::string_view text) {
            // The listener also hears the text of other calls, which must pass at once, or they
            // would be stuck here and not on the trace lock.
            if (text.find("holder") == std::string_view::npos)
                return;
            std::unique_lock lock(m_);
            inside_ = true;
            cv_.notify_all();
            cv_.wait_for(lock, 20s, [this] { return released_; });
        });
        thread_ = std::thread([&holder] { holder.Trace("holder"); });
        std::unique_lock lock(m_);
        cv_.wait_for(lock, 20s, [this] { return inside_; });
    }
    ~HeldTraceLock() {
        {
            std::lock_guard lock(m_);
            released_ = true;
        }
        cv_.notify_all();
        // The join comes before the listener is removed, so the holder's call is over before the
        // callback and the members it uses go away.
        thread_.join();
        afx::platform::removeDebugOutputListener(id_);
    }
    bool held() {
        std::lock_guard lock(m_);
        return inside_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool inside_ = false, released_ = false;
    int id_ = 0;
    std::thread thread_;
};

TEST_F(Trace, SuppressionTouchesNoChannelAndTakesNoLock) {
    PseudoTerminal pty;
    std::string log = temp().file("suppressed.log");
    settings("Console=1\nLogFile=1\nSuppress=1\nComPort=" + pty.slavePath() + "\n");
    AFXTrace suppressed(log.c_str(), 0);
    ASSERT_EQ(suppressed.m_nFlags, 15u);
    AFXTrace holder(nullptr, AFXTRACE_NOCOM);
    {
        HeldTraceLock lock(holder);
        ASSERT_TRUE(lock.held());
        // If a call did wait, the future's destructor would wait for it while the lock object is
        // still alive. The 20-second limit in HeldTraceLock ends that, so the test fails rather
        // than hangs.
        auto done = std::async(std::launch::async, [&] {
            suppressed.Trace("never %d", 1);
            suppressed.TraceFrom(&suppressed, "never");
            // A null format goes to the very object that is in the middle of a call, and must
            // return before it gets to the lock.
            holder.Trace(nullptr);
            holder.TraceFrom(&holder, nullptr);
        });
        EXPECT_EQ(done.wait_for(10s), std::future_status::ready)
            << "a suppressed or empty call waited for the trace lock";
    }
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(pty.drain(50ms), "");
    auto lines = heard();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(message(lines[0]), "holder");
}

TEST_F(Trace, EightThreadsGiveWholeLinesOnEveryChannel) {
    PseudoTerminal pty;
    std::string log = temp().file("threads.log");
    settings("ComOutput=1\nComStopBit=0\nComPort=" + pty.slavePath() + "\n");
    AFXTrace trace(log.c_str(), AFXTRACE_LOGFILE); // and the serial port: bit 2 is clear
    constexpr int kThreads = 8, kMessages = 100;
    std::string serial;
    std::atomic<bool> writing{true};
    std::thread reader([&] {
        while (writing.load() || !pty.drain(100ms).empty())
            serial += pty.drain(20ms);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&trace, t] {
            for (int m = 0; m < kMessages; ++m)
                trace.TraceFrom(&trace, "thread %d message %03d %s", t, m, "padding padding");
        });
    }
    for (auto& th : threads)
        th.join();
    writing = false;
    reader.join();

    // Counts lines and distinct thread and message pairs separately: a line written twice raises
    // the count but not the set, and a lost one lowers both. Message 7 of thread 3 is kept as
    // "3/007". A failed ASSERT in here ends the lambda, not the test.
    auto check = [&](const std::string& channel, const char* name) {
        std::set<std::string> seen;
        std::size_t pos = 0;
        int count = 0;
        const std::regex whole(
            R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d [0-9A-F]+ thread (\d) message (\d{3}) padding padding)");
        while (pos < channel.size()) {
            auto end = channel.find("\r\n", pos);
            ASSERT_NE(end, std::string::npos) << name;
            std::string line = channel.substr(pos, end - pos);
            pos = end + 2;
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, whole)) << name << ": " << line;
            seen.insert(m[1].str() + "/" + m[2].str());
            ++count;
        }
        EXPECT_EQ(count, kThreads * kMessages) << name;
        EXPECT_EQ(seen.size(), std::size_t(kThreads * kMessages)) << name;
    };
    auto lines = heard();
    std::string debugger;
    for (const auto& l : lines)
        debugger += l;
    check(debugger, "debugger");
    std::string content = read(log);
    auto body = content.find(kSeparator, kSeparator.size()) + kSeparator.size();
    check(content.substr(body), "log file");
    ASSERT_EQ(serial.rfind(kPrimer, 0), 0u);
    check(serial.substr(kPrimer.size()), "serial line");
}

// Threads tracing at once through two trace objects: each call returns with its own line out,
// every line lands in its own object's log, and each thread's lines keep their order there.
TEST_F(Trace, EachCallReturnsWithItsLineOutAndInItsOwnLog) {
    const std::string logs[2] = {temp().file("even.log"), temp().file("odd.log")};
    AFXTrace even(logs[0].c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
    AFXTrace odd(logs[1].c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
    AFXTrace* traces[2] = {&even, &odd};
    std::mutex seenMutex;
    std::set<std::string> seen;
    int id = afx::platform::addDebugOutputListener([&](std::string_view text) {
        std::lock_guard lock(seenMutex);
        seen.emplace(text.substr(18));
    });
    constexpr int kThreads = 8, kMessages = 200;
    std::atomic<int> late{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            char text[64];
            for (int m = 0; m < kMessages; ++m) {
                std::snprintf(text, sizeof text, "thread %d message %03d", t, m);
                // The sum picks the object, so a thread changes over with each message: thread 3
                // sends message 4 to odd, as 7 % 2 is 1, and message 5 to even. The loop over the
                // logs uses the same sum.
                traces[(t + m) % 2]->Trace("%s", text);
                // The look-up comes straight after the call, so a trace that queued its lines and
                // returned early would be caught with its line not yet in seen.
                std::lock_guard lock(seenMutex);
                if (!seen.contains(std::string(text) + "\r\n"))
                    ++late;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    afx::platform::removeDebugOutputListener(id);
    EXPECT_EQ(late.load(), 0) << "calls returned before their line was written";

    const std::regex whole(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d thread (\d) message (\d{3}))");
    for (int parity = 0; parity < 2; ++parity) {
        std::string content = read(logs[parity]);
        std::size_t pos = content.find(kSeparator, kSeparator.size()) + kSeparator.size();
        // -1 lets message 0 pass as the first. Within one log a thread's numbers go up by 2.
        std::vector<int> last(kThreads, -1);
        int count = 0;
        while (pos < content.size()) {
            auto end = content.find("\r\n", pos);
            ASSERT_NE(end, std::string::npos) << logs[parity];
            std::string line = content.substr(pos, end - pos);
            pos = end + 2;
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, whole)) << logs[parity] << ": " << line;
            int t = std::stoi(match[1].str()), m = std::stoi(match[2].str());
            EXPECT_EQ((t + m) % 2, parity) << "in the other object's log: " << line;
            EXPECT_GT(m, last[std::size_t(t)]) << "out of order: " << line;
            last[std::size_t(t)] = m;
            ++count;
        }
        EXPECT_EQ(count, kThreads * kMessages / 2) << logs[parity];
    }
}

TEST_F(Trace, TracingLeavesTheLastErrorAsItWas) {
    // The flag word leaves the serial bit clear, so the port is tried along with a log in a
    // directory that does not exist. Failed opens change the last error on the way, and the trace
    // has to put it back.
    AFXTrace trace(temp().file("missing/dir.log").c_str(), AFXTRACE_LOGFILE);
    SetLastError(ERROR_ACCESS_DENIED);
    trace.Trace("the port and the log both fail to open");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(Trace, TheProcessWideObjectIsMadeOnceAndDeletedSafely) {
    EXPECT_EQ(AFXGetTrace(), nullptr);
    AFXDeleteTrace();
    std::vector<std::thread> threads;
    std::vector<AFXTrace*> made(8);
    // Each thread fills its own slot, so made needs no lock. Eight equal pointers show that the
    // racing calls all ended up with one object.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&made, i] { made[i] = AFXCreateTrace(nullptr, AFXTRACE_NOCOM); });
    for (auto& t : threads)
        t.join();
    ASSERT_NE(made[0], nullptr);
    for (AFXTrace* p : made)
        EXPECT_EQ(p, made[0]);
    EXPECT_EQ(AFXGetTrace(), made[0]);
    EXPECT_EQ(AFXCreateTrace("other.log", AFXTRACE_LOGFILE), made[0]) << "arguments ignored";
    AFXGetTrace()->Trace("through the process-wide object");
    AFXDeleteTrace();
    EXPECT_EQ(AFXGetTrace(), nullptr);
    AFXDeleteTrace();
    AFXTrace* again = AFXCreateTrace(nullptr, AFXTRACE_NOCOM);
    ASSERT_NE(again, nullptr);
    again->Trace("after a teardown the lock is made ready again");
    AFXDeleteTrace();
    EXPECT_EQ(heard().size(), 2u);
}

// In a child whose terminal is the test's: the console is the terminal, and the trace frees it.
AFX_CHILD_MAIN(traceConsole) {
    {
        AFXTrace trace(nullptr, AFXTRACE_CONSOLE | AFXTRACE_NOCOM);
        // Resizing the screen buffer needs a console handle, so it serves as the probe for one: it
        // must work while the trace lives and fail with ERROR_INVALID_HANDLE after its destructor
        // has run.
        if (!trace.m_hConsole || !SetConsoleScreenBufferSize(trace.m_hConsole, COORD{80, 300}))
            return 1;
        trace.Trace("on the console");
    }
    if (SetConsoleScreenBufferSize(GetStdHandle(STD_OUTPUT_HANDLE), COORD{80, 300}) ||
        GetLastError() != ERROR_INVALID_HANDLE)
        return 2; // the console was freed though AllocConsole had failed
    return 0;
}

TEST_F(Trace, ConsoleChannelWritesToTheTerminalAndFreesTheConsole) {
    PseudoTerminal pty;
    EXPECT_EQ(pty.runChild("traceConsole"), 0);
    std::string out = pty.drain();
    EXPECT_TRUE(
        std::regex_match(out, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d on the console\r\n)")))
        << out;
}

// Whether a channel's bytes are whole lines of the trace (ending in "\r\n", each a stamp and a
// message "thread T message M" padded with x), bar blank lines; answers how many there were.
int wholeLines(const std::string& channel, const std::string& name) {
    // The x's run to the end of the line, so a line cut short and continued by another does not
    // match: the next stamp would stand after the x's.
    const std::regex whole(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d thread \d message \d+ x+)");
    int count = 0;
    std::size_t pos = 0;
    while (pos < channel.size()) {
        auto end = channel.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << name << ": a cut line at the end";
        // The check above records the failure without stopping. Going on would add 2 to npos,
        // which wraps round to 1, and the channel would be read again from near its start.
        if (end == std::string::npos)
            break;
        std::string line = channel.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty())
            continue; // the serial line's priming
        EXPECT_TRUE(std::regex_match(line, whole)) << name << ": " << line;
        ++count;
    }
    return count;
}

// Traces from several threads at once; false when the tracing did not end within the time
// (then `unblock` has been called so that the threads can end).
bool traceFromThreads(AFXTrace& trace, int threads, int messages,
                      const std::function<void()>& unblock) {
    auto done = std::async(std::launch::async, [&] {
        std::vector<std::thread> all;
        for (int t = 0; t < threads; ++t) {
            all.emplace_back([&trace, t, messages] {
                // 900 x's and the words before them stay under the 1023 characters a message
                // holds, so no banner turns up among the lines.
                for (int m = 0; m < messages; ++m)
                    trace.Trace("thread %d message %d %s", t, m, std::string(900, 'x').c_str());
            });
        }
        for (auto& th : all)
            th.join();
    });
    if (done.wait_for(20s) == std::future_status::ready)
        return true;
    // The threads may be stuck on a full channel, so it is emptied before the wait that has no
    // limit. That wait is needed because the threads use trace, which belongs to the caller.
    unblock();
    done.wait();
    return false;
}

// A serial line that nobody reads holds no thread up: lines it cannot take are dropped, the log
// file gets every line, and what the line did take is whole lines only.
TEST_F(Trace, ASerialLineNobodyReadsDropsLinesAndHoldsNobodyUp) {
    PseudoTerminal pty;
    std::string log = temp().file("serial.log");
    settings("ComOutput=1\nComPort=" + pty.slavePath() + "\n");
    AFXTrace trace(log.c_str(), AFXTRACE_LOGFILE);
    trace.Trace("thread 0 message 0 %s", "xx"); // the line is primed and set up
    // Fill the line so that it takes nothing more.
    std::string filler;
    int flags = fcntl(pty.slave(), F_GETFL);
    // Non-blocking mode makes the write fail once the line is full, where it would otherwise wait
    // for a reader that is this same thread. The old flags are put back afterwards.
    fcntl(pty.slave(), F_SETFL, flags | O_NONBLOCK);
    for (const std::string block(256, '#'); ::write(pty.slave(), block.data(), 256) > 0;)
        filler += block;
    fcntl(pty.slave(), F_SETFL, flags);

    std::string serial;
    auto drainAll = [&] {
        for (std::string more; !(more = pty.drain(100ms)).empty();)
            serial += more;
    };
    ASSERT_TRUE(traceFromThreads(trace, 4, 50, drainAll)) << "tracing hung on the serial line";
    // Room for part of a line: what the line takes is finished before any other line goes.
    serial += pty.read(300, 2s);
    // A traced line is over 900 bytes long, so 300 bytes of room cannot hold one. If another line
    // went out before the started one was finished, wholeLines would find the two run together.
    ASSERT_TRUE(traceFromThreads(trace, 1, 20, drainAll));
    drainAll();
    // The line has been emptied, so these five have to arrive, which is the minimum checked at the
    // end.
    ASSERT_TRUE(traceFromThreads(trace, 1, 5, drainAll));
    drainAll();

    std::string content = read(log);
    auto body = content.find(kSeparator, kSeparator.size()) + kSeparator.size();
    EXPECT_EQ(wholeLines(content.substr(body), "log file"), 1 + 4 * 50 + 20 + 5)
        << "the log file got every line";
    // After the filler, whatever the line took is whole lines, the last five among them.
    auto afterFiller = serial.rfind('#');
    ASSERT_NE(afterFiller, std::string::npos);
    EXPECT_GE(wholeLines(serial.substr(afterFiller + 1), "serial line"), 5);
}

// A log file that is a FIFO whose reader has stopped reading holds no thread up either.
TEST_F(Trace, AFifoLogNobodyReadsDropsWholeLinesAndHoldsNobodyUp) {
    std::string fifo = temp().file("trace.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read end is opened first and without blocking: that returns at once with no writer
    // there, and the trace then finds a reader when it opens its end.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string content;
    auto drainFifo = [&] {
        char buf[65536];
        for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;)
            content.append(buf, std::size_t(n));
    };
    {
        AFXTrace trace(fifo.c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
        // 800 lines of more than 900 bytes come to over 720000 bytes with nobody reading, far
        // beyond the 64 KiB a Linux pipe holds by default.
        EXPECT_TRUE(traceFromThreads(trace, 4, 200, drainFifo)) << "tracing hung on the FIFO";
        drainFifo();
        EXPECT_EQ(heard().size(), 4u * 200u) << "the debugger stream got every line";
        trace.Trace("thread 9 message 9 %s", "xx");
        drainFifo();
    }
    ::close(reader);
    ASSERT_GT(content.size(), 3 * kSeparator.size());
    auto body = content.find(kSeparator, kSeparator.size()) + kSeparator.size();
    int lines = wholeLines(content.substr(body), "fifo");
    EXPECT_LT(lines, 4 * 200) << "a FIFO's buffer cannot hold them all";
    EXPECT_NE(content.find("thread 9 message 9 xx\r\n"), std::string::npos)
        << "a line that fits goes at once";
}

// A log file deleted while the program runs is made anew, with its header, once the trace has
// looked (it looks a tenth of a second after it last did), and every time it is deleted.
TEST_F(Trace, ADeletedLogFileIsMadeAnewWithItsHeader) {
    std::string log = temp().file("deleted.log");
    AFXTrace trace(log.c_str(), AFXTRACE_LOGFILE | AFXTRACE_NOCOM);
    trace.Trace("before");
    trace.Trace("before too");
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(::unlink(log.c_str()), 0);
        // Longer than the time between two looks, so the next message finds the file gone. Without
        // the pause it could still go to the deleted file.
        std::this_thread::sleep_for(150ms);
        trace.Trace("after %d", round);
        trace.Trace("later %d", round);
        std::string content = read(log);
        ASSERT_EQ(content.rfind(kSeparator + "Log Date: ", 0), 0u) << content;
        EXPECT_EQ(content.find("before"), std::string::npos);
        auto lines = heard();
        ASSERT_EQ(lines.size(), 4u + 2u * round);
        auto body = content.find(kSeparator, kSeparator.size()) + kSeparator.size();
        EXPECT_EQ(content.substr(body), lines[lines.size() - 2] + lines.back());
    }
}

AFX_CHILD_MAIN(traceWithSettings) {
    // args: the file that takes standard error
    int err = ::open(args.at(0).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0)
        return 2;
    // Standard error has to point at the file before the trace is built, so that a warning from
    // the constructor is caught as well.
    AFXTrace trace(nullptr, 0);
    trace.Trace("message");
    return 0;
}

// The log channel turned on without a file to log to says so on standard error, once.
TEST_F(Trace, ALogChannelWithoutAFileWarnsOnStandardError) {
    struct Case {
        std::string settings;
        bool warns;
    } cases[] = {
        {"LogFile=1\nComOutput=0\n", true},
        {"LogFile=1\nComOutput=0\nLogFileName=\n", true},
        {"LogFile=1\nComOutput=0\nLogFileName=" + temp().file("named.log") + "\n", false},
        {"LogFile=0\nComOutput=0\n", false},
    };
    for (const auto& c : cases) {
        settings(c.settings);
        std::string err = temp().file("stderr.txt");
        // Each case gets a process of its own, so a warning given once in one case cannot silence
        // the next. The child truncates the file, so no text is left over from the case before.
        afx::test::ChildProcess child("traceWithSettings", {err});
        ASSERT_EQ(child.wait(), 0);
        std::string text = read(err);
        if (c.warns) {
            EXPECT_NE(text.find("LogFileName"), std::string::npos) << c.settings;
            EXPECT_EQ(text.find("LogFileName"), text.rfind("LogFileName")) << "once";
        } else {
            EXPECT_EQ(text, "") << c.settings;
        }
    }
}

} // namespace

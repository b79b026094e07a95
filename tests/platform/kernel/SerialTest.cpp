/*
 * Drives the Win32 file and comm calls against the slave side of a pseudo-terminal. The test plays
 * the far end of the line through the master, and reads the termios settings through the slave to
 * see what a call really did. Opening a terminal leaves its modes alone; it is SetCommState that
 * turns it into a binary port. Child processes cover what one process cannot show: sharing between
 * processes, and the treatment of a controlling terminal.
 */
#include "platform/kernel/Kernel.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/PseudoTerminal.h"

#include <cstring>
#include <termios.h>

namespace {

using afx::test::ChildProcess;
using afx::test::PseudoTerminal;

class SerialLine : public afx::test::PlatformTest {
protected:
    // The default share of 0 makes the handle exclusive, so a test must close it before the same
    // path can be opened again.
    HANDLE openPort(DWORD share = 0) {
        return CreateFileA(pty_.slavePath().c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }
    // Asks the terminal directly instead of going through a HANDLE, so the answer does not depend
    // on the calls under test and is available with no port open.
    termios line() const {
        termios t{};
        tcgetattr(pty_.slave(), &t);
        return t;
    }

    PseudoTerminal pty_;
};

TEST_F(SerialLine, CarriesBytesUnchangedBothWays) {
    // Starting from cooked modes keeps the test from passing merely because the line was raw
    // already. With ONLCR left on, the five bytes written below would reach the master as seven,
    // "a\r\r\nb\r\n".
    termios cooked = line();
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO;
    tcsetattr(pty_.slave(), TCSANOW, &cooked);

    HANDLE port = openPort();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    ASSERT_TRUE(SetCommState(port, &dcb)) << "setting the terminal up makes it a port";
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(port, "a\r\nb\n", 5, &n, nullptr));
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(pty_.read(5), "a\r\nb\n");
    EXPECT_EQ(pty_.drain(std::chrono::milliseconds(50)), "") << "no translation, no echo";

    ASSERT_EQ(::write(pty_.master(), "xy", 2), 2);
    // The buffer is not terminated, so the string below is built from the count in n.
    char buf[8];
    ASSERT_TRUE(ReadFile(port, buf, 2, &n, nullptr)) << "binary reads need no line end";
    EXPECT_EQ(std::string(buf, n), "xy");
    CloseHandle(port);
}

// The exit code carries the result to the parent: 0 for a successful open, otherwise the error. An
// exit status keeps only eight bits, which is enough for ERROR_SHARING_VIOLATION, 32.
AFX_CHILD_MAIN(openPortExclusive) {
    HANDLE h = CreateFileA(args.at(0).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return int(GetLastError());
    CloseHandle(h);
    return 0;
}

TEST_F(SerialLine, APortHeldWithoutSharingRefusesTheNextOpener) {
    HANDLE port = openPort();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    EXPECT_EQ(openPort(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    // Offering to share does not help the newcomer, because the first handle was opened with share
    // 0.
    EXPECT_EQ(openPort(FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    ChildProcess other("openPortExclusive", {pty_.slavePath()});
    EXPECT_EQ(other.wait(), int(ERROR_SHARING_VIOLATION)) << "across processes too";

    CloseHandle(port);
    // The child opens exclusively as well, so it has to be waited for before this process opens
    // the port again.
    ChildProcess later("openPortExclusive", {pty_.slavePath()});
    EXPECT_EQ(later.wait(), 0);
    HANDLE again = openPort();
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(SerialLine, StateRoundTripsThroughTheLine) {
    HANDLE port = openPort();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_TRUE(dcb.fBinary);

    dcb.BaudRate = CBR_115200;
    dcb.StopBits = TWOSTOPBITS;
    ASSERT_TRUE(SetCommState(port, &dcb));
    // The change is checked on the terminal and again through GetCommState. The terminal's speed
    // is a termios code, B115200, while BaudRate is the plain number 115200.
    termios t = line();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, 115200u);
    EXPECT_EQ(back.StopBits, TWOSTOPBITS);
    CloseHandle(port);
}

TEST_F(SerialLine, SettingsTheLineCannotTakeAreRefusedAndChangeNothing) {
    HANDLE port = openPort();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DCB good{};
    ASSERT_TRUE(GetCommState(port, &good));
    // Most cases below ask for 9600, so starting from 19200 exposes a refused request that was
    // partly applied: "byte size 9" must not leave the speed at 9600.
    good.BaudRate = CBR_19200;
    ASSERT_TRUE(SetCommState(port, &good));
    const termios before = line();

    struct Case {
        const char* what;
        DWORD baud;
        BYTE size, parity, stop;
    } cases[] = {
        {"unsupported speed", 12345, 8, NOPARITY, ONESTOPBIT},
        {"byte size 9", CBR_9600, 9, NOPARITY, ONESTOPBIT},
        {"byte size 4", CBR_9600, 4, NOPARITY, ONESTOPBIT},
        {"unknown parity", CBR_9600, 8, 7, ONESTOPBIT},
        {"unknown stop bits", CBR_9600, 8, NOPARITY, 3},
        {"1.5 stop bits on 8 data bits", CBR_9600, 8, NOPARITY, ONE5STOPBITS},
        {"2 stop bits on 5 data bits", CBR_9600, 5, NOPARITY, TWOSTOPBITS},
        // A pseudo-terminal keeps 8 bits without parity whatever it is told.
        {"7 data bits", CBR_9600, 7, NOPARITY, ONESTOPBIT},
        {"even parity", CBR_9600, 8, EVENPARITY, ONESTOPBIT},
    };
    for (const auto& c : cases) {
        // Each case starts from the accepted settings, so a refused value does not carry over into
        // the next one.
        DCB dcb = good;
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.size;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        // Clearing the error keeps the code left by the previous case from satisfying the check
        // below.
        SetLastError(0);
        EXPECT_FALSE(SetCommState(port, &dcb)) << c.what;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
        termios after = line();
        // Field by field: the structure has padding that a byte comparison would read.
        bool same = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                    before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
                    std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0 &&
                    cfgetispeed(&before) == cfgetispeed(&after) &&
                    cfgetospeed(&before) == cfgetospeed(&after);
        EXPECT_TRUE(same) << c.what << " changed the line";
    }
    CloseHandle(port);
}

TEST_F(SerialLine, CommStateNeedsATerminal) {
    std::string file = temp().file("plain");
    HANDLE h =
        CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    EXPECT_FALSE(GetCommState(h, &dcb));
    EXPECT_FALSE(SetCommState(h, &dcb));
    EXPECT_FALSE(GetCommState(h, nullptr));
    CloseHandle(h);
    // The same call now fails for another reason: the handle is closed, not merely of the wrong
    // kind.
    EXPECT_FALSE(GetCommState(h, &dcb));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// True only while line editing, echo and output processing are all on, so losing any one of them
// counts as a change.
bool cooked(const termios& t) {
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_oflag & OPOST);
}

AFX_CHILD_MAIN(openOwnTerminal) {
    // args: the path of the child's own terminal. Opens it as /dev/tty and by its path, and
    // sets the first up as a port, as a program might by mistake.
    for (const char* name : {"/dev/tty", args.at(0).c_str()}) {
        HANDLE h =
            CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return 10;
        DCB dcb{};
        // The results are ignored because the parent judges by the terminal's modes afterwards.
        // The state is written back only if it was read, so a zeroed DCB is never applied.
        if (GetCommState(h, &dcb))
            SetCommState(h, &dcb);
        CloseHandle(h);
    }
    return 0;
}

// Opening a terminal by its path leaves it as its user set it; the controlling terminal is never
// switched to binary transfer, not even when a program sets it up as a port.
TEST_F(SerialLine, OnlyPortsAreMadeBinary) {
    termios t = line();
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO;
    tcsetattr(pty_.slave(), TCSANOW, &t);

    HANDLE plain = openPort();
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(cooked(line())) << "a terminal opened by path stays as it was";
    CloseHandle(plain);

    // An exit code of 0 shows that both opens worked; without it, unchanged modes would prove
    // nothing.
    EXPECT_EQ(pty_.runChild("openOwnTerminal", {pty_.slavePath()}), 0);
    EXPECT_TRUE(cooked(line())) << "the controlling terminal stays as it was";
}

// A port's time limits bound a write that the line cannot take: it ends with the bytes the line
// took, and a read with nothing to read ends when its time is up.
TEST_F(SerialLine, TimeLimitsBoundTransfers) {
    HANDLE port = openPort();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS none{};
    ASSERT_TRUE(GetCommTimeouts(port, &none));
    EXPECT_EQ(none.WriteTotalTimeoutConstant, 0u);
    // In field order: read interval, read multiplier, read constant, write multiplier, write
    // constant. With the multipliers at 0, a limit does not grow with the size, so even a 4 MiB
    // write gets 100 ms.
    COMMTIMEOUTS limits{0, 0, 100, 0, 100};
    ASSERT_TRUE(SetCommTimeouts(port, &limits));
    COMMTIMEOUTS back{};
    ASSERT_TRUE(GetCommTimeouts(port, &back));
    EXPECT_EQ(back.ReadTotalTimeoutConstant, 100u);
    EXPECT_EQ(back.WriteTotalTimeoutConstant, 100u);

    // Nobody reads the master, so the line fills.
    const std::string block(4 << 20, 'x');
    auto start = std::chrono::steady_clock::now();
    DWORD n = 0;
    // Running out of time is not a failure: the call returns TRUE with a short count, so a caller
    // must compare n with the size it asked for.
    EXPECT_TRUE(WriteFile(port, block.data(), DWORD(block.size()), &n, nullptr));
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, block.size());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Takes away what the partial write left behind, so the line is no longer full.
    pty_.drain(std::chrono::milliseconds(100));

    char buf[16];
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ReadFile(port, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    // The bound is 90 ms rather than the full 100 to leave slack for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    ASSERT_EQ(::write(pty_.master(), "abc", 3), 3);
    // Sixteen bytes are asked for and three are there, so the read succeeds with n at 3.
    EXPECT_TRUE(ReadFile(port, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "abc") << "what arrived within the time";

    // MAXDWORD as the interval with both read totals at 0 means return at once with whatever has
    // arrived. Finishing within 50 ms also shows that the earlier 100 ms limit was replaced.
    COMMTIMEOUTS immediate{MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &immediate));
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ReadFile(port, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    CloseHandle(port);

    std::string file = temp().file("plain");
    HANDLE h =
        CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    // The port accepted these same limits above, so the refusal comes from the kind of handle and
    // not from the values.
    EXPECT_FALSE(SetCommTimeouts(h, &limits));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
    CloseHandle(h);
}

} // namespace

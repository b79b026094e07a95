// afxdbgmon: run it beside a program to watch what that program, or any other process of the
// same user, sends to the debug output stream (OutputDebugStringA, every trace message).
//
//   afxdbgmon [--count N] [--help]
//
// Each message becomes one line "[pid] text" on standard output; every byte of the text that is
// not printable ASCII is shown as an escape. With --count the monitor ends after N messages;
// otherwise it runs until interrupted. Only one monitor listens at a time.
#include "platform/base/Errors.h"
#include "platform/kernel/DebugMonitor.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

constexpr const char* kUsage = "usage: afxdbgmon [--count N] [--help]\n";

int usage() {
    std::fprintf(stderr, "%safxdbgmon --help says more.\n", kUsage);
    return 2;
}

int help() {
    std::printf(
        "%s"
        "\n"
        "Prints what the programs of this user send to the debug output stream: every\n"
        "OutputDebugStringA call and every trace message, one line per message, as\n"
        "\n"
        "  [pid] text\n"
        "\n"
        "where pid is the sending process. The line end of the message is dropped; any other\n"
        "byte that is not printable ASCII (control characters, bytes from 0x80 up) is shown\n"
        "as \\xHH, a line break as \\n and a backslash as \\\\, so that no sender can move the\n"
        "terminal's cursor or fake a line of another process.\n"
        "\n"
        "Only one monitor listens at a time, on a socket in the user's runtime directory\n"
        "(%s); only processes of the same user reach it.\n"
        "\n"
        "Options:\n"
        "  --count N   end after N messages (otherwise run until interrupted)\n"
        "  --help      show this text\n"
        "\n"
        "Exit status: 0 when it ends normally or is interrupted, 1 when another monitor is\n"
        "already listening or the socket cannot be made, 2 for a bad argument.\n",
        kUsage, "$XDG_RUNTIME_DIR/debug, else afxkit-<uid>/debug in the temporary directory");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    long limit = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return help();
        } else if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            char* end = nullptr;
            limit = std::strtol(argv[++i], &end, 10);
            if (!end || *end || limit < 1)
                return usage();
        } else {
            return usage();
        }
    }

    // Without SA_RESTART a signal ends the wait, so the socket is removed on the way out.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto monitor = afx::platform::DebugMonitor::open();
    if (!monitor) {
        DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS)
            std::fprintf(stderr, "afxdbgmon: another monitor is already listening\n");
        else
            std::fprintf(stderr, "afxdbgmon: cannot listen (error %u)\n", unsigned(error));
        return 1;
    }
    std::fprintf(stderr, "afxdbgmon: listening on %s\n", monitor->path().c_str());

    afx::platform::DebugMonitor::Message message;
    for (long seen = 0; !g_stop && (limit < 0 || seen < limit);) {
        if (!monitor->receive(message, 1000))
            continue;
        std::string line = afx::platform::DebugMonitor::printable(message.text);
        std::printf("[%ld] %s\n", long(message.pid), line.c_str());
        std::fflush(stdout);
        ++seen;
    }
    return 0;
}

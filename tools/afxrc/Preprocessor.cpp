#include "tools/afxrc/Preprocessor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace afx::rc {

namespace {

// An argument that cannot be taken for an option.
std::string asOperand(const std::string& path) {
    return !path.empty() && path.front() == '-' ? "./" + path : path;
}

} // namespace

bool preprocess(const PreprocessorRun& run, const std::string& script, std::string& output,
                std::string& reason) {
    // The script is read as C++ so that a header written for the program's own sources
    // preprocesses as it does there; its text outside #directives is never compiled as C++.
    std::vector<std::string> args = {run.program, "-E", "-x", "c++", "-DRC_INVOKED"};
    for (const auto& d : run.defines)
        args.push_back("-D" + d);
    for (const auto& u : run.undefines)
        args.push_back("-U" + u);
    for (const auto& dir : run.includeDirectories)
        args.push_back("-I" + dir);
    args.push_back(asOperand(script));
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH only for a name without a slash, and never goes through a
    // shell: no file name can change the command.
    int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        reason = "cannot run the preprocessor '" + run.program + "': " + std::strerror(rc);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buf, std::size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        reason = "the preprocessor '" + run.program + "' failed on '" + script + "'";
        return false;
    }
    return true;
}

} // namespace afx::rc

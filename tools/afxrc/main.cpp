// afxrc: compiles a resource script (.rc) into a C++ source that registers its resources with
// the module it is compiled into.
//
//   afxrc [-I DIR]... [-D NAME[=VALUE]]... [-U NAME]... [--preprocessor PROGRAM]
//         [--no-preprocess] [--depfile FILE] -o OUTPUT SCRIPT
//
// The script goes through the C preprocessor with RC_INVOKED defined and the script's own
// directory and every -I directory searched; errors name the file, line and column they are
// at. Nothing is written unless the whole script compiles.
#include "tools/afxrc/Diagnostics.h"
#include "tools/afxrc/Emitter.h"
#include "tools/afxrc/Files.h"
#include "tools/afxrc/Lexer.h"
#include "tools/afxrc/Parser.h"
#include "tools/afxrc/Preprocessor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef AFXRC_PREPROCESSOR
// Used when the build defines no other name; --preprocessor overrides either at run time.
#define AFXRC_PREPROCESSOR "cpp"
#endif

namespace {

// Returns 2 so that a caller can tell a bad command line from a failed compile, which gives 1. The
// --help branch ignores this value and exits with 0.
int usage() {
    std::fprintf(stderr, "usage: afxrc [-I DIR]... [-D NAME[=VALUE]]... [-U NAME]... "
                         "[--preprocessor PROGRAM] [--no-preprocess] [--depfile FILE] "
                         "-o OUTPUT SCRIPT\n");
    return 2;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "afxrc: error: %s\n", message.c_str());
    return 1;
}

// "res/a.rc" gives "res", "a.rc" gives "." and "/a.rc" gives "/", so the result is never empty and
// can be used as a search directory.
std::string directoryOf(const std::string& file) {
    auto slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Works on the text alone: leading "./" is dropped, but ".." and symbolic links stay. In /work,
// "./res/a.rc" becomes "/work/res/a.rc". When the working directory cannot be found, the path
// comes back unchanged.
std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    std::vector<char> buf(4096);
    // ERANGE means the buffer is too small, so it doubles and tries again; any other error, or a
    // buffer already above 1 MiB, ends the search.
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20))
            return path;
        buf.resize(buf.size() * 2);
    }
    std::string dir = buf.data();
    std::string rest = path;
    while (rest.rfind("./", 0) == 0)
        rest.erase(0, 2);
    return dir == "/" ? "/" + rest : dir + "/" + rest;
}

// Writes a file whole or not at all: a temporary beside it, renamed over it.
bool writeFile(const std::string& path, const std::string& text, std::string& reason) {
    // The temporary shares the target's directory because rename cannot cross file systems.
    // mkstemp replaces the six X's in place, so temp holds the real name afterwards.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // write may accept just part of the data, so done tracks how far it got and the next call
    // resumes there.
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The reason is taken first, since close and unlink may change errno.
            reason = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += std::size_t(n);
    }
    // mkstemp creates the file readable by its owner alone, hence the wider mode. close comes
    // before rename because it can still report a write error, and the old target must survive
    // that.
    if (::fchmod(fd, 0644) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str())) {
        reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    afx::rc::PreprocessorRun run;
    run.program = AFXRC_PREPROCESSOR;
    bool preprocess = true;
    std::string output;
    std::string depfile;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes an option's value from the same argument ("-Ires") or from the next one ("-I
        // res"), advancing i in the second case. Long options start with two dashes, so they use
        // the next argument. Returns false when there is none.
        auto value = [&](std::string& into) {
            if (a.size() > 2 && a[0] == '-' && a[1] != '-') {
                into = a.substr(2);
                return true;
            }
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        std::string v;
        if (a.rfind("-I", 0) == 0) {
            if (!value(v))
                return usage();
            run.includeDirectories.push_back(v);
        } else if (a.rfind("-D", 0) == 0) {
            if (!value(v))
                return usage();
            run.defines.push_back(v);
        } else if (a.rfind("-U", 0) == 0) {
            if (!value(v))
                return usage();
            // These three options match by prefix, while the ones below must match exactly;
            // "-oFILE" therefore ends up as an unknown option.
            run.undefines.push_back(v);
        } else if (a == "-o") {
            if (!value(output))
                return usage();
        } else if (a == "--depfile") {
            if (!value(depfile))
                return usage();
        } else if (a == "--preprocessor") {
            if (!value(run.program))
                return usage();
        } else if (a == "--no-preprocess") {
            preprocess = false;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (a == "--" && i + 1 < argc && script.empty()) {
            // Lets a script's name begin with a dash. Arguments after it are still parsed as
            // options.
            script = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "afxrc: error: unknown option '%s'\n", a.c_str());
            return usage();
        } else if (script.empty()) {
            script = a;
        } else {
            return usage();
        }
    }
    if (script.empty() || output.empty())
        return usage();

    std::vector<std::uint8_t> raw;
    std::string reason;
    // The script is read here even when the preprocessor will read it again, so a missing or
    // oversized file is reported with its own reason. The bytes themselves serve --no-preprocess.
    if (!afx::rc::readWholeFile(script, raw, reason))
        return failure("cannot read '" + script + "': " + reason);
    std::string text;
    if (preprocess) {
        // The script's own directory comes first, as it does for the scripts' compiler.
        run.includeDirectories.insert(run.includeDirectories.begin(), directoryOf(script));
        if (!afx::rc::preprocess(run, script, text, reason))
            return failure(reason);
    } else {
        text.assign(raw.begin(), raw.end());
    }

    // Declared outside the try block so that warnings collected before an error can still be
    // printed ahead of it.
    std::vector<afx::rc::Diagnostic> warnings;
    afx::rc::Script compiled;
    try {
        afx::rc::TokenStream tokens(std::move(text), script, afx::rc::readWholeFile);
        afx::rc::ParseOptions options;
        // Set separately because includeDirectories holds the script's directory only when the
        // preprocessor ran.
        options.scriptDirectory = directoryOf(script);
        options.includeDirectories = run.includeDirectories;
        compiled = afx::rc::parseScript(tokens, options, warnings);
    } catch (const afx::rc::CompileError& e) {
        for (const auto& w : warnings)
            std::fprintf(stderr, "%s\n", afx::rc::format(w).c_str());
        std::fprintf(stderr, "%s\n", afx::rc::format(e.diagnostic()).c_str());
        return 1;
    }
    for (const auto& w : warnings)
        std::fprintf(stderr, "%s\n", afx::rc::format(w).c_str());
    // Keeps the dependency list from being empty, so the script itself is at least named.
    if (compiled.dependencies.empty())
        compiled.dependencies.push_back(script);
    // Relative names would depend on the directory this tool was started in, so they are resolved
    // before anything is emitted.
    for (auto& d : compiled.dependencies)
        d = absolute(d);

    // With no slash, find_last_of gives npos and adding 1 wraps to 0, which keeps the whole name.
    std::string name = script.substr(script.find_last_of('/') + 1);
    if (!writeFile(output, afx::rc::emitSource(compiled, name), reason))
        return failure("cannot write '" + output + "': " + reason);
    // The target is made absolute in the same way as the dependencies. This step follows the
    // output, so a depfile is not written for an output that failed.
    if (!depfile.empty() &&
        !writeFile(depfile, afx::rc::emitDependencies(absolute(output), compiled), reason))
        return failure("cannot write '" + depfile + "': " + reason);
    return 0;
}

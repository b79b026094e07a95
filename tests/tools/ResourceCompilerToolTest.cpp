// The resource compiler run as a build runs it: scripts written to a scratch directory, afxrc
// run on them, its exit status, its messages (file:line:column) and what it writes checked.
#include "tests/support/PlatformTest.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. The tool is given the test's own environment
// unchanged.
extern char** environ;

namespace {

struct ToolRun {
    // The exit status, or -1 if the tool could not be started or was ended by a signal.
    int status = -1;
    std::string errors; // standard error
};

// A missing file reads as empty text, the same as an empty one; exists() tells the two apart.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is on disk before afxrc is started.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class ResourceCompilerToolTest : public afx::test::PlatformTest {
protected:
    // Runs afxrc in the scratch directory, so that messages name files as the test wrote them.
    ToolRun afxrc(std::vector<std::string> args) {
        // The program's path goes first, as argv[0]. The pointers collected below lead into these
        // strings, so args must not change after this.
        args.insert(args.begin(), AFX_AFXRC_PATH);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string errors = temp().file("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard error goes to a file and not a pipe, so the tool cannot block on a full pipe
        // while the test sits in waitpid.
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addchdir_np(&actions, temp().path().c_str());
        pid_t pid = -1;
        ToolRun run;
        // If the spawn fails, waitpid is not reached; with pid still -1 it would wait for any
        // child at all. On success status first receives the raw wait status and is then replaced
        // by the exit code.
        if (posix_spawn(&pid, AFX_AFXRC_PATH, &actions, nullptr, argv.data(), environ) == 0 &&
            ::waitpid(pid, &run.status, 0) == pid)
            run.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
        posix_spawn_file_actions_destroy(&actions);
        // Read only after waitpid has returned, when the tool has written all its messages.
        run.errors = readText(errors);
        return run;
    }
    // Creates the files a script needs, by name relative to the scratch directory. One level of
    // directory is made, so "sub/part.rc2" works but a deeper path would need its parents first. A
    // directory that is already there makes mkdir fail, which does no harm.
    void write(const std::map<std::string, std::string>& files) {
        for (const auto& [name, text] : files) {
            auto slash = name.find_last_of('/');
            if (slash != std::string::npos)
                ::mkdir(temp().file(name.substr(0, slash)).c_str(), 0700);
            writeText(temp().file(name), text);
        }
    }
};

struct BadScript {
    const char* what;
    std::map<std::string, std::string> files; // test.rc and what it uses
    // Compared with the whole last line of the output, so place, wording and quotes all have to
    // match.
    const char* message;                      // the error afxrc prints
};

const std::string kHeader = "#define IDR_MENU 128\n#define ID_ONE 100\n";

TEST_F(ResourceCompilerToolTest, MalformedScriptsFailNamingFileLineAndColumn) {
    const BadScript cases[] = {
        {"an undefined command identifier",
         {{"test.rc", "IDR_MENU MENU\nBEGIN\n    MENUITEM \"&Open\",  ID_MISSING\nEND\n"}},
         "test.rc:3:24: error: 'ID_MISSING' is not defined (is the header that defines it "
         "included?)"},
        {"a menu without its END",
         {{"test.rc", "#include \"ids.h\"\nIDR_MENU MENU\nBEGIN\n    MENUITEM \"a\", ID_ONE\n"},
          {"ids.h", kHeader}},
         "test.rc:3:1: error: the menu is not closed (expected END or '}')"},
        {"an unknown word in a menu",
         {{"test.rc", "1 MENU\nBEGIN\n  ITEM \"a\", 2\nEND\n"}},
         "test.rc:3:3: error: expected MENUITEM, POPUP or END in the menu, found 'ITEM'"},
        {"an unknown menu option",
         {{"test.rc", "1 MENU\nBEGIN\n  MENUITEM \"a\", 2, BOLD\nEND\n"}},
         "test.rc:3:20: error: expected a menu option (GRAYED, INACTIVE, CHECKED, MENUBARBREAK, "
         "MENUBREAK or HELP), found 'BOLD'"},
        {"a stray character",
         {{"test.rc", "1 MENU\nBEGIN\n  MENUITEM \"a\", @\nEND\n"}},
         "test.rc:3:17: error: expected a number, found '@'"},
        {"a control character",
         {{"test.rc", "1 MENU\nBEGIN\n  MENUITEM \"a\", \001\nEND\n"}},
         "test.rc:3:17: error: expected a number, found the byte 0x01"},
        {"an unterminated string",
         {{"test.rc", "STRINGTABLE\nBEGIN\n  1 \"no end\nEND\n"}},
         "test.rc:3:5: error: missing terminating \" character"},
        {"a string ID over 16 bits",
         {{"test.rc", "STRINGTABLE\nBEGIN\n  70000 \"big\"\nEND\n"}},
         "test.rc:3:3: error: string ID 70000 does not fit in 16 bits"},
        {"a string defined twice",
         {{"test.rc", "STRINGTABLE\nBEGIN\n  1 \"one\"\n  0x1 \"again\"\nEND\n"}},
         "test.rc:4:3: error: string ID 1 is already defined at test.rc:3"},
        {"an accelerator key of two characters",
         {{"test.rc", "1 ACCELERATORS\nBEGIN\n  \"ab\", 5\nEND\n"}},
         "test.rc:3:3: error: an accelerator's key must be one character or '^' and a letter"},
        {"a control character given as a virtual key",
         {{"test.rc", "1 ACCELERATORS\nBEGIN\n  \"^C\", 5, VIRTKEY\nEND\n"}},
         "test.rc:3:3: error: a \"^C\" accelerator is a character; it cannot be VIRTKEY"},
        {"an unknown accelerator option",
         {{"test.rc", "1 ACCELERATORS\nBEGIN\n  \"a\", 5, ASCII, META\nEND\n"}},
         "test.rc:3:18: error: expected VIRTKEY, ASCII, NOINVERT, ALT, SHIFT or CONTROL, found "
         "'META'"},
        {"an error in a macro's expansion is placed at the macro",
         {{"test.rc",
           "#define BAD_CMD (1 / 0)\n1 ACCELERATORS\nBEGIN\n  \"a\",     BAD_CMD\nEND\n"}},
         "test.rc:4:12: error: division by zero"},
        {"a division by zero",
         {{"test.rc", "STRINGTABLE\nBEGIN\n  (4 / 0) \"x\"\nEND\n"}},
         "test.rc:3:6: error: division by zero"},
        {"a missing icon file",
         {{"test.rc", "1 ICON \"missing.ico\"\n"}},
         "test.rc:1:8: error: cannot read 'missing.ico': No such file or directory"},
        {"a file that is no icon",
         {{"test.rc", "1 ICON \"bad.ico\"\n"}, {"bad.ico", "hello, world"}},
         "test.rc:1:8: error: 'bad.ico': not an icon file"},
        {"an icon whose image lies outside the file",
         {{"test.rc", "1 ICON cut.ico\n"},
          {"cut.ico", std::string("\0\0\1\0\1\0\20\20\0\0\1\0\40\0\377\0\0\0\26\0\0\0", 22)}},
         "test.rc:1:8: error: 'cut.ico': image 1 of the icon file lies outside it"},
        {"a file that is no bitmap",
         {{"test.rc", "1 BITMAP \"bad.bmp\"\n"}, {"bad.bmp", "BM"}},
         "test.rc:1:10: error: 'bad.bmp': not a bitmap file"},
        {"an error in an included script names that file",
         {{"test.rc", "#include \"ids.h\"\n#include \"sub/part.rc2\"\n"},
          {"ids.h", kHeader},
          {"sub/part.rc2", "IDR_MENU MENU\nBEGIN\n  POPUP \"x\" BEGIN MENUITEM 5 END\nEND\n"}},
         "sub/part.rc2:3:28: error: expected the item's text in quotes, found '5'"},
        {"a version value of text and numbers",
         {{"test.rc", "1 VERSIONINFO\nBEGIN\n  VALUE \"x\", \"a\", 1\nEND\n"}},
         "test.rc:3:19: error: a version value is either text or numbers, not both"},
        {"a dialog without its block",
         {{"test.rc", "100 DIALOG 0, 0, 10, 10\nCAPTION \"x\"\n"}},
         "test.rc:2:12: error: expected BEGIN or '{' to open the DIALOG block"},
        {"pop-ups nested too deeply",
         {{"test.rc", "1 MENU\nBEGIN\n" +
                          [] {
                              std::string s;
                              for (int i = 0; i < 100; ++i)
                                  s += "POPUP \"p\" BEGIN\n";
                              return s;
                          }()}},
         "test.rc:66:11: error: blocks nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one scratch directory. Files of earlier cases stay there unless
        // overwritten, so each case brings all it needs, and out.cpp is removed so that finding it
        // later can only mean this run wrote it.
        write(c.files);
        ::unlink(temp().file("out.cpp").c_str());
        ToolRun run = afxrc({"-o", "out.cpp", "test.rc"});
        EXPECT_EQ(run.status, 1);
        // The error is afxrc's last line; the preprocessor may have warned before it.
        std::string last = run.errors.substr(0, run.errors.size() - 1);
        // The closing newline is already cut off. If no other newline is left, find_last_of gives
        // npos, and npos + 1 wraps to 0, so the whole text is compared.
        EXPECT_EQ(last.substr(last.find_last_of('\n') + 1), c.message) << run.errors;
        EXPECT_FALSE(exists(temp().file("out.cpp")));
    }
}

TEST_F(ResourceCompilerToolTest, AFailedCompileLeavesThePreviousOutputAsItWas) {
    writeText(temp().file("out.cpp"), "previous");
    // The script defines string 1 twice, an error found only after part of it has been read.
    write({{"test.rc", "STRINGTABLE BEGIN 1 \"one\" 1 \"two\" END\n"}});
    EXPECT_EQ(afxrc({"-o", "out.cpp", "test.rc"}).status, 1);
    EXPECT_EQ(readText(temp().file("out.cpp")), "previous");
}

TEST_F(ResourceCompilerToolTest, PreprocessorFailuresAndMissingScriptsFail) {
    write({{"test.rc", "#include \"nowhere.h\"\n"}});
    // The preprocessor writes its own message about the header, and afxrc adds one that the
    // preprocessor failed. Only parts are searched for, since the preprocessor's wording is not
    // fixed here.
    ToolRun run = afxrc({"-o", "out.cpp", "test.rc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("nowhere.h"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("afxrc: error: the preprocessor"), std::string::npos) << run.errors;
    EXPECT_FALSE(exists(temp().file("out.cpp")));

    run = afxrc({"-o", "out.cpp", "absent.rc"});
    EXPECT_EQ(run.status, 1);
    // The message has no line or column because no script was read, and the exact match shows that
    // nothing else is printed.
    EXPECT_EQ(run.errors, "afxrc: error: cannot read 'absent.rc': No such file or directory\n");

    // test.rc still includes the missing header, but the error must be about the preprocessor,
    // which never gets to run.
    run = afxrc({"--preprocessor", "no-such-preprocessor", "-o", "out.cpp", "test.rc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("cannot run the preprocessor 'no-such-preprocessor'"),
              std::string::npos)
        << run.errors;
}

TEST_F(ResourceCompilerToolTest, WarningsNameTheirPlaceAndTheScriptStillCompiles) {
    write({{"test.rc",
            "100 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", -1, 1, 1, 5, 5\n  LTEXT \"b\", -1, "
            "1, 1, 5, 5\nEND\n\n2 TOOLBAR 16, 15\nBEGIN\n  BUTTON 5\nEND\n"
            "3 ACCELERATORS\nBEGIN\n  \"a\", 1, SHIFT\nEND\n"}});
    ToolRun run = afxrc({"-o", "out.cpp", "test.rc"});
    // Warnings leave the exit status at 0, and the output is written as well.
    EXPECT_EQ(run.status, 0) << run.errors;
    // A dialog is read by the dialog manager as kept, so only the toolbar is worth a warning.
    EXPECT_EQ(run.errors, "test.rc:7:3: warning: TOOLBAR is not compiled yet; the statement is "
                          "kept as written for the program to read\n"
                          "test.rc:13:11: warning: SHIFT and CONTROL take effect only with "
                          "VIRTKEY\n");
    EXPECT_TRUE(exists(temp().file("out.cpp")));
}

TEST_F(ResourceCompilerToolTest, ScriptNamesThatLookLikeOptionsAreFiles) {
    write({{"-D.rc", "STRINGTABLE BEGIN 1 \"one\" END\n"}});
    // Everything after "--" is taken as a file name. Without it "-D.rc" would look like an option.
    ToolRun run = afxrc({"-o", "out.cpp", "--", "-D.rc"});
    EXPECT_EQ(run.status, 0) << run.errors;
    // Finding the string in the output shows that the script was really read, which the exit
    // status alone does not.
    EXPECT_NE(readText(temp().file("out.cpp")).find("\"one\""), std::string::npos);
}

TEST_F(ResourceCompilerToolTest, TheDependencyFileNamesIncludesAndEmbeddedFiles) {
    // The length is given because the data starts with a null byte; built from the pointer alone,
    // the string would be empty.
    std::string icon("\0\0\1\0\1\0\20\20\0\0\1\0\40\0\1\0\0\0\26\0\0\0X", 23);
    write({{"test.rc", "#include \"ids.h\"\nIDR_MENU ICON \"art/app.ico\"\n"},
           {"ids.h", kHeader},
           {"art/app.ico", icon}});
    ToolRun run = afxrc({"-o", "out.cpp", "--depfile", "out.d", "test.rc"});
    EXPECT_EQ(run.status, 0) << run.errors;
    std::string deps = readText(temp().file("out.d"));
    // rfind with position 0 matches only at the start, so the file has to begin with the target.
    // It is named by its full path although the command line gave just "out.cpp".
    EXPECT_EQ(deps.rfind(temp().file("out.cpp") + ":", 0), 0u) << deps;
    // The icon is named in an ICON statement and not by #include, so it has to be listed in
    // addition to the headers; otherwise a build would not notice a changed image.
    for (const char* file : {"/test.rc", "/ids.h", "/art/app.ico"})
        EXPECT_NE(deps.find(temp().path() + file), std::string::npos) << file << "\n" << deps;
}

} // namespace

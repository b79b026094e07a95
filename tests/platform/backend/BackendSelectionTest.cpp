// Choosing the backend when a program starts: AFXKIT_BACKEND, the display it finds, and what it
// says on standard error when there are no windows to show. Each case is a real child process,
// since the choice is made once per process.
#include "platform/Win32.h"
#include "platform/backend/Backend.h"
#include "tests/support/PlatformTest.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

namespace afx::test {
namespace {

// Sends its standard error to args[0], makes a window and says which backend it got.
AFX_CHILD_MAIN(chooseBackendAndMakeAWindow) {
    int fd = ::open(args.at(0).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0)
        return 3;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "Chosen";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "Chosen", "chosen", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
    std::fprintf(stderr, "backend: %s\n", afx::platform::backend().name());
    DestroyWindow(hwnd);
    return hwnd ? 0 : 4;
}

struct SelectionCase {
    const char* asked;   // AFXKIT_BACKEND; empty counts as unset (and keeps the test main's
                         // default of headless away)
    const char* display; // DISPLAY, null: unset (WAYLAND_DISPLAY is always unset)
    int status;
    const char* says; // on standard error
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << (*c.asked ? c.asked : "unset") << ", " << (c.display ? c.display : "no display");
}

class BackendSelection : public PlatformTest, public ::testing::WithParamInterface<SelectionCase> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        for (const char* name : {"AFXKIT_BACKEND", "DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
    }
    void TearDown() override {
        for (const char* name : {"AFXKIT_BACKEND", "DISPLAY", "WAYLAND_DISPLAY"})
            ::unsetenv(name);
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
        PlatformTest::TearDown();
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

void setOrUnset(const char* name, const char* value) {
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

TEST_P(BackendSelection, SaysWhatIsMissingAndRunsHeadlessOrEnds) {
    const SelectionCase& c = GetParam();
    ::setenv("AFXKIT_BACKEND", c.asked, 1);
    setOrUnset("DISPLAY", c.display);
    ::unsetenv("WAYLAND_DISPLAY");
    std::string errors = temp().file("stderr.txt");
    ChildProcess child("chooseBackendAndMakeAWindow", {errors});
    EXPECT_EQ(child.wait(), c.status);
    std::ifstream in(errors);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    if (c.status == 0) {
        EXPECT_NE(said.find("backend: headless"), std::string::npos) << said;
    }
}

// No X server listens on display 250 of this machine's tests.
const SelectionCase kCases[] = {
    {"headless", nullptr, 0, "backend: headless"},
    {"", nullptr, 0,
#ifdef AFX_HAVE_GTK
     "afxkit: no display: neither WAYLAND_DISPLAY nor DISPLAY is set; running without windows"
#else
     "backend: headless"
#endif
    },
    {"bogus", nullptr, 0,
     "afxkit: no backend is called \"bogus\" (gtk or headless); running without windows"},
#ifdef AFX_HAVE_GTK
    {"gtk", nullptr, 1,
     "afxkit: AFXKIT_BACKEND=gtk, but no display: neither WAYLAND_DISPLAY nor DISPLAY is set"},
    {"gtk", ":250", 1,
     "afxkit: AFXKIT_BACKEND=gtk, but the display cannot be opened (DISPLAY=:250)"},
    {"", ":250", 0, "afxkit: the display cannot be opened (DISPLAY=:250); running without windows"},
#else
    {"gtk", nullptr, 0, "afxkit: this program was built without GTK 4"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, BackendSelection, ::testing::ValuesIn(kCases));

} // namespace
} // namespace afx::test

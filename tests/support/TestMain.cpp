// The main of every test binary: runs a child entry point when started as a child process,
// the tests otherwise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace afx::test {
int runChildIfRequested(int argc, char** argv);
}

int main(int argc, char** argv) {
    // The suite runs without windows even on a desktop; a test that wants the display asks.
    ::setenv("AFXKIT_BACKEND", "headless", 0);
    int child = afx::test::runChildIfRequested(argc, argv);
    if (child >= 0)
        return child;
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

// fontconfig keeps the parts of its patterns as offsets from the pattern rather than pointers,
// so the leak checker cannot follow them from the live font caches and reports them lost.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

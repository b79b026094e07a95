/*
 * Checks named and unnamed mutexes: how long a name exists, who owns the mutex, and what other
 * threads and processes see. A named mutex is backed by a file in the runtime directory's "mutex"
 * folder, so several tests count the files there to see that the last close cleans up.
 * CreateMutexA returns a handle for new and existing names alike, and the last error tells which
 * it was. The child processes hold or probe a name and are kept in step with the parent by lines
 * on standard output and a trigger file.
 */
#include "platform/kernel/Kernel.h"
#include "platform/kernel/RuntimeDir.h"
#include "tests/support/PlatformTest.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class KernelMutex : public afx::test::PlatformTest {
protected:
    // Whether a named mutex exists now, asked as a newcomer would; the probe's handle is closed.
    static bool exists(const char* name) {
        // The probe creates the name itself when it is free, so the handle has to be closed again
        // or the answer would change the state it reports on.
        HANDLE h = CreateMutexA(nullptr, FALSE, name);
        EXPECT_NE(h, nullptr) << name;
        bool found = GetLastError() == ERROR_ALREADY_EXISTS;
        CloseHandle(h);
        return found;
    }

    // Counts the direct entries of the directory, whatever their type.
    static std::size_t filesIn(const std::string& dir) {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
            ++n;
        return n;
    }
};

TEST_F(KernelMutex, ANameExistsWhileAnyHandleToItIsOpen) {
    // A stale error is planted so that success has to clear it; otherwise a caller could not tell
    // a new name from an existing one.
    SetLastError(ERROR_INVALID_DATA);
    HANDLE first = CreateMutexA(nullptr, FALSE, "Sample Class");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));

    HANDLE second = CreateMutexA(nullptr, FALSE, "Sample Class");
    ASSERT_NE(second, nullptr) << "the handle is returned even when the name exists";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Each call returns a handle of its own, so closing one must not end the name for the other.
    EXPECT_NE(second, first);
    EXPECT_FALSE(exists("sample class")) << "names are case-sensitive";

    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(exists("Sample Class")) << "the second handle still holds it";
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_FALSE(exists("Sample Class"));

    auto dir = afx::platform::runtimeDirectory("mutex");
    ASSERT_TRUE(dir);
    EXPECT_EQ(filesIn(*dir), 0u) << "the last holder leaves no file behind";
}

// Slashes and dots in a name are no path. Each name must become a single entry inside the
// directory, even "..", which would otherwise name the parent.
TEST_F(KernelMutex, NamesCannotReachOutsideTheRuntimeDirectory) {
    auto dir = afx::platform::runtimeDirectory("mutex");
    ASSERT_TRUE(dir);
    const char* names[] = {"../escape", "../../etc/x", "a/b", ".."};
    for (const char* name : names) {
        HANDLE h = CreateMutexA(nullptr, FALSE, name);
        ASSERT_NE(h, nullptr) << name;
        EXPECT_EQ(filesIn(*dir), 1u) << name;
        EXPECT_FALSE(fs::exists(fs::path(*dir).parent_path() / "escape"));
        CloseHandle(h);
    }
    // 300 characters are more than a file name can hold, and the call reports that instead of
    // shortening the name, which could make two names collide.
    std::string tooLong(300, 'x');
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(KernelMutex, APlantedLinkOrAnUnsafeDirectoryIsRefused) {
    auto dir = afx::platform::runtimeDirectory("mutex");
    ASSERT_TRUE(dir);
    std::string target = temp().file("target");
    // The link's target does not exist, so an open that followed the link and created the file
    // would leave the target behind as evidence.
    fs::create_symlink(target, *dir + "/Planted");
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Planted"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(fs::exists(target)) << "nothing was created through the link";

    std::string open = temp().file("open");
    fs::create_directory(open);
    // A directory that any user may write to cannot keep names private to one user, so it is
    // refused once XDG_RUNTIME_DIR points there.
    fs::permissions(open, fs::perms::all);
    ::setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Anything"), nullptr);
    EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
    HANDLE unnamed = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_NE(unnamed, nullptr) << "an unnamed mutex needs no directory";
    CloseHandle(unnamed);
}

TEST_F(KernelMutex, UnnamedMutexesAreDistinctAndOwnershipIsKept) {
    HANDLE a = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    // An empty name counts as no name, so this mutex is new and separate from a.
    HANDLE b = CreateMutexA(nullptr, FALSE, "");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    BOOL releasedElsewhere = TRUE;
    DWORD errorElsewhere = 0;
    std::thread other([&] {
        // The last error belongs to the calling thread, so it has to be fetched inside the thread
        // that made the refused call.
        releasedElsewhere = ReleaseMutex(a);
        errorElsewhere = GetLastError();
    });
    other.join();
    EXPECT_FALSE(releasedElsewhere) << "only the owner may release";
    EXPECT_EQ(errorElsewhere, DWORD(ERROR_NOT_OWNER));

    // Created with initial ownership, a can be released exactly once; the second release finds no
    // owner.
    EXPECT_TRUE(ReleaseMutex(a));
    EXPECT_FALSE(ReleaseMutex(a));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    EXPECT_FALSE(ReleaseMutex(b));
    EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_FAILED)) << "waiting is refused, not faked";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(ReleaseMutex(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(KernelMutex, InitialOwnershipIsTakenOnlyByTheCreator) {
    HANDLE created = CreateMutexA(nullptr, TRUE, "Owned");
    // Asks for ownership of a name that already exists. Had this request been granted, the mutex
    // would be held twice and the second release below would succeed as well.
    HANDLE found = CreateMutexA(nullptr, TRUE, "Owned");
    ASSERT_NE(created, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(ReleaseMutex(found)) << "both handles name one mutex";
    EXPECT_FALSE(ReleaseMutex(created)) << "the second request did not take it again";
    CloseHandle(created);
    CloseHandle(found);
}

TEST_F(KernelMutex, HandlesOpenedAndClosedAtOnceAgreeOnExistence) {
    // Keeps "Busy" in existence for the whole run, so any thread that is told the name is new has
    // caught a race.
    HANDLE anchor = CreateMutexA(nullptr, FALSE, "Busy");
    ASSERT_NE(anchor, nullptr);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                HANDLE h = CreateMutexA(nullptr, FALSE, "Busy");
                if (!h || GetLastError() != ERROR_ALREADY_EXISTS)
                    wrong.fetch_add(1);
                CloseHandle(h);
                // Without the anchor, a name that comes and goes must still be created whole.
                HANDLE churn = CreateMutexA(nullptr, FALSE, "Churn");
                // Whether "Churn" exists at a given moment is up to timing, so only the handle is
                // checked, not the error. This drives creation against the removal of the last
                // holder's file.
                if (!churn)
                    wrong.fetch_add(1);
                CloseHandle(churn);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Only now may "Busy" vanish; closing the anchor earlier would void the checks in the threads.
    CloseHandle(anchor);
    EXPECT_FALSE(exists("Busy"));
    EXPECT_FALSE(exists("Churn"));
    auto dir = afx::platform::runtimeDirectory("mutex");
    ASSERT_TRUE(dir);
    EXPECT_EQ(filesIn(*dir), 0u);
}

// Holds a named mutex, says so, and then does what it is told once the trigger file appears:
// "close" closes the handle and lingers, "exit" ends the process, "wait" waits to be killed.
AFX_CHILD_MAIN(holdMutex) {
    HANDLE h = CreateMutexA(nullptr, FALSE, args.at(0).c_str());
    // A name that exists already is an error as well, so a mutex left over from an earlier case
    // stops the child here.
    if (!h || GetLastError() != ERROR_SUCCESS)
        return 2;
    std::printf("held\n");
    // Standard output is buffered when it goes to a pipe, and the parent waits for this line
    // before it probes.
    std::fflush(stdout);
    const std::string& mode = args.at(1);
    const std::string& trigger = args.at(2);
    if (mode != "wait" &&
        !afx::test::waitUntil([&] { return fs::exists(trigger); }, std::chrono::seconds(30)))
        return 3;
    // The handle is left open on purpose: the end of the process has to release the name.
    if (mode == "exit")
        return 0;
    if (mode == "close") {
        CloseHandle(h);
        std::printf("closed\n");
        std::fflush(stdout);
    }
    // The process stays alive after a close, so the parent sees the effect of CloseHandle and not
    // that of the exit. The time limit ends a child whose parent has gone.
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 4;
}

// Exits 0 if the named mutex already exists, 1 if it was new.
AFX_CHILD_MAIN(probeMutex) {
    // Reports by exit code; the handle goes away with the process.
    HANDLE h = CreateMutexA(nullptr, FALSE, args.at(0).c_str());
    if (!h)
        return 2;
    return GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1;
}

// Lets go in three ways: an explicit close in a living process, a normal exit without a close, and
// SIGKILL, after which no cleanup code can run. The name must be free after each.
TEST_F(KernelMutex, AMutexHeldInAnotherProcessIsSeenUntilItsHolderLetsGo) {
    struct Case {
        const char* mode;
    } cases[] = {{"close"}, {"exit"}, {"wait"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string trigger = temp().file(std::string("go-") + c.mode);
        afx::test::ChildProcess holder("holdMutex", {"Single Class", c.mode, trigger}, true);
        std::string line;
        // Without waiting for "held" the probe might run before the child has created the mutex.
        ASSERT_TRUE(holder.readLine(line));
        ASSERT_EQ(line, "held");
        EXPECT_TRUE(exists("Single Class"));

        if (std::string(c.mode) == "wait") {
            holder.kill(SIGKILL);
            // The kill is asynchronous, so the name is probed only after the child has been
            // reaped.
            holder.wait();
            EXPECT_EQ(holder.signalled(), SIGKILL);
        } else {
            // Creating the trigger file is the signal; its content does not matter.
            std::FILE* f = std::fopen(trigger.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
            if (std::string(c.mode) == "close") {
                ASSERT_TRUE(holder.readLine(line));
                EXPECT_EQ(line, "closed");
            } else {
                EXPECT_EQ(holder.wait(), 0);
            }
        }
        EXPECT_FALSE(exists("Single Class"));
    }
}

// The opposite direction: the parent holds the name and fresh processes probe it, first while it
// is held and then after the close.
TEST_F(KernelMutex, AnotherProcessSeesAMutexThisOneHolds) {
    HANDLE h = CreateMutexA(nullptr, FALSE, "Parent Class");
    ASSERT_NE(h, nullptr);
    afx::test::ChildProcess whileHeld("probeMutex", {"Parent Class"});
    EXPECT_EQ(whileHeld.wait(), 0);
    CloseHandle(h);
    afx::test::ChildProcess afterClose("probeMutex", {"Parent Class"});
    EXPECT_EQ(afterClose.wait(), 1);
}

} // namespace

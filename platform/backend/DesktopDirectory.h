// The desktop's shared list of top-level windows: one small record file per window in the
// runtime directory's "desktop" area, so that another process of the same user can find a
// window by class and title and ask its owner (through DesktopChannel) to act on it.
//
// A process is named by its pid together with its start time, so a record left by a process
// that died is recognised as dead even after its pid has been reused; such records are skipped
// and removed by whoever lists the directory. Records are written to a temporary file and
// renamed into place, so a reader never sees half a record; each publish is one such write.
// Every file is opened with O_NOFOLLOW and must be a regular file of this user, or it is
// ignored.
#pragma once

#include "platform/base/Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace afx::platform {

// A process as it is named across the desktop.
struct DesktopProcess {
    pid_t pid = 0;
    std::uint64_t startTime = 0; // clock ticks after boot, as /proc gives it

    friend bool operator==(const DesktopProcess&, const DesktopProcess&) = default;
};

// Window state bits carried in a record and in a query's answer.
inline constexpr std::uint32_t kDesktopVisible = 1u << 0;
inline constexpr std::uint32_t kDesktopIconic = 1u << 1;
inline constexpr std::uint32_t kDesktopEnabled = 1u << 3;

struct DesktopRecord {
    DesktopProcess process;
    std::uint64_t window = 0; // the window's handle value inside its own process
    std::string className;
    std::string title;
    std::uint32_t state = 0;
    std::uint64_t created = 0; // when first published (ns of CLOCK_REALTIME); orders the list
};

// The desktop area of the runtime directory, validated once and kept open; every record is
// reached through its descriptor.
struct DesktopArea {
    std::string path;
    int fd = -1;
    ~DesktopArea();
};

class DesktopDirectory {
public:
    // The area, opened (and checked to be a private directory of this user) the first time and
    // again only when the runtime directory named by the environment changes; null, with the
    // last error set, when it cannot be had safely.
    static std::shared_ptr<const DesktopArea> area();
    // Drops an area found gone (its directory was removed), so the next call opens it afresh.
    static void forgetArea(const std::shared_ptr<const DesktopArea>& stale);

    // This process, as the desktop names it.
    static DesktopProcess self();

    // Whether a process still runs (a zombie counts as dead) and is the one that was named.
    static bool isAlive(const DesktopProcess& process);

    // Publishes or replaces this process's record of a window. Class names and titles longer
    // than the record allows are cut. FALSE, with the last error set, when the directory
    // cannot be had or the file cannot be written.
    static BOOL publish(const DesktopRecord& record);

    // Removes this process's record of a window; TRUE also when there was none.
    static BOOL withdraw(std::uint64_t window);

    // The records of other live processes, oldest first. Records of dead processes are removed
    // on the way, with the sockets they left behind.
    static std::vector<DesktopRecord> listOthers();

    // The record of one window of another process, if it is published and its owner lives.
    static std::optional<DesktopRecord> find(const DesktopProcess& process, std::uint64_t window);

    // The file name stem of a process: "<pid>-<start time>".
    static std::string processStem(const DesktopProcess& process);

    static constexpr std::size_t kMaxClassName = 256;
    static constexpr std::size_t kMaxTitle = 1024;
};

} // namespace afx::platform

// This process's place on the desktop shared by the user's processes: it publishes the records
// of its top-level windows, answers other processes' requests about them through the request
// channel, and finds and asks about the windows of other processes.
//
// The channel is opened with the first published window. A request that arrives is handed to
// the executor installed for it (DesktopMirror's queues it to the window's own thread as input,
// so the answer never waits for that thread). Without an executor, requests are refused.
#pragma once

#include "platform/backend/DesktopChannel.h"
#include "platform/backend/DesktopDirectory.h"
#include "platform/base/HandleSlots.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace afx::platform {

class Desktop {
public:
    using Executor = DesktopChannel::Handler;

    static Desktop& instance();

    // Installs (or with null removes) what carries out requests from other processes; it may
    // be called for several requests at once.
    void setExecutor(Executor executor);

    // Installs (or with null removes) what takes over sessions that other processes open
    // through the channel (DesktopChannel::openSession).
    void setSessionHandler(DesktopChannel::SessionHandler handler);

    // Opens the request channel now if it is not open yet, so that other processes can reach
    // this one before it publishes a window. FALSE, with the last error set, when it cannot.
    BOOL listen();

    // Publishes or refreshes the record of one of this process's top-level windows.
    BOOL publish(const DesktopRecord& record);
    BOOL withdraw(std::uint64_t window);

    // Whether a window of this process is published (so others may act on it).
    bool isPublished(std::uint64_t window);

    // The windows of other live processes whose class matches without regard to case and
    // whose title matches exactly (null: any), oldest first.
    std::vector<DesktopRecord> findOthers(const char* className, const char* title);

    // Asks a window's process; nothing, with the last error set, when it cannot answer.
    std::optional<DesktopReply> ask(const DesktopProcess& process, std::uint64_t window,
                                    DesktopOp op, std::int64_t arg = 0);

    // How long a request to another process may take, end to end.
    static constexpr std::chrono::milliseconds kRequestTimeout{3000};

    ~Desktop();

private:
    Desktop() = default;
    DesktopReply serve(const DesktopRequest& request);
    void openSession(int socket);
    // Opens the channel in the current runtime directory unless it is open there; called with
    // mutex_ held. A channel replaced is handed back to be stopped outside the lock.
    BOOL ensureChannel(std::unique_ptr<DesktopChannel>& stale);

    std::mutex mutex_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<DesktopChannel::SessionHandler> sessionHandler_;
    std::unique_ptr<DesktopChannel> channel_;
    // The windows this process has on the desktop, at each window's slot (a window's id is its
    // handle): a window is put there and taken off without allocating and without a hash
    // table's scattered reads, as thousands of windows come and go.
    HandleSlots<bool> published_{HandleKind::Window};
    static const void* key(std::uint64_t window) {
        return reinterpret_cast<const void*>(std::uintptr_t(window));
    }
};

} // namespace afx::platform

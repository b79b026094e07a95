// This process's place on the desktop shared by the user's processes: it publishes the records
// of its top-level windows, answers other processes' requests about them through the request
// channel, and finds and asks about the windows of other processes.
//
// The channel is opened with the first published window. A request that arrives is handed to
// the executor that the window layer installs; the executor carries it out on the window's own
// thread and answers within its own bound. Without an executor, requests are refused.
#pragma once

#include "platform/backend/DesktopChannel.h"
#include "platform/backend/DesktopDirectory.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace afx::platform {

// A window of another process, as this process refers to it.
struct ForeignWindow {
    DesktopProcess process;
    std::uint64_t window = 0;

    friend bool operator==(const ForeignWindow&, const ForeignWindow&) = default;
};

class Desktop {
public:
    using Executor = DesktopChannel::Handler;

    static Desktop& instance();

    // Installs (or with null removes) what carries out requests from other processes.
    void setExecutor(Executor executor);

    // Publishes or refreshes the record of one of this process's top-level windows.
    BOOL publish(const DesktopRecord& record);
    BOOL withdraw(std::uint64_t window);

    // The first window of another live process whose class matches without regard to case and
    // whose title matches exactly (any title for null), oldest first, after `after` if given.
    std::optional<ForeignWindow> findOther(const char* className, const char* title,
                                           const std::optional<ForeignWindow>& after = {});

    // Asks the window's process; nothing, with the last error set, when it cannot answer.
    std::optional<DesktopReply> ask(const ForeignWindow& window, DesktopOp op,
                                    std::int64_t arg = 0);

    // How long a request to another process may take, end to end.
    static constexpr std::chrono::milliseconds kRequestTimeout{3000};
    // How long the service waits for the window's thread to carry a request out.
    static constexpr std::chrono::milliseconds kExecuteTimeout{2000};

    ~Desktop();

private:
    Desktop() = default;
    DesktopReply serve(const DesktopRequest& request);

    std::mutex mutex_;
    std::shared_ptr<Executor> executor_;
    std::unique_ptr<DesktopChannel> channel_;
};

} // namespace afx::platform

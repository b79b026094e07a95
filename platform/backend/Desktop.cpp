#include "platform/backend/Desktop.h"

#include "platform/base/Errors.h"

#include <strings.h>

namespace afx::platform {

Desktop& Desktop::instance() {
    static Desktop desktop;
    return desktop;
}

Desktop::~Desktop() {
    // Stop serving before what serves goes away; records left behind are pruned by others.
    std::unique_ptr<DesktopChannel> channel;
    {
        std::lock_guard lock(mutex_);
        channel = std::move(channel_);
    }
    channel.reset();
    std::lock_guard lock(mutex_);
    executor_.reset();
}

void Desktop::setExecutor(Executor executor) {
    auto next = executor ? std::make_shared<Executor>(std::move(executor)) : nullptr;
    std::lock_guard lock(mutex_);
    executor_ = std::move(next);
}

DesktopReply Desktop::serve(const DesktopRequest& request) {
    std::shared_ptr<Executor> executor;
    {
        std::lock_guard lock(mutex_);
        executor = executor_;
    }
    if (!executor)
        return DesktopReply{FALSE, ERROR_INVALID_WINDOW_HANDLE, 0, 0};
    return (*executor)(request);
}

BOOL Desktop::publish(const DesktopRecord& record) {
    {
        std::lock_guard lock(mutex_);
        if (!channel_ || !channel_->listening()) {
            // Without a channel nobody could act on the window, so it is not published.
            auto channel = std::make_unique<DesktopChannel>(
                [this](const DesktopRequest& request) { return serve(request); });
            if (!channel->listening())
                return FALSE;
            channel_ = std::move(channel);
        }
    }
    return DesktopDirectory::publish(record);
}

BOOL Desktop::withdraw(std::uint64_t window) {
    return DesktopDirectory::withdraw(window);
}

std::optional<ForeignWindow> Desktop::findOther(const char* className, const char* title,
                                                const std::optional<ForeignWindow>& after) {
    bool passed = !after.has_value();
    for (const auto& record : DesktopDirectory::listOthers()) {
        ForeignWindow candidate{record.process, record.window};
        if (!passed) {
            passed = candidate == *after;
            continue;
        }
        if (className && ::strcasecmp(record.className.c_str(), className) != 0)
            continue;
        if (title && record.title != title)
            continue;
        return candidate;
    }
    return std::nullopt;
}

std::optional<DesktopReply> Desktop::ask(const ForeignWindow& window, DesktopOp op,
                                         std::int64_t arg) {
    return DesktopChannel::send(window.process, DesktopRequest{op, window.window, arg},
                                kRequestTimeout);
}

} // namespace afx::platform

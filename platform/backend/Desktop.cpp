#include "platform/backend/Desktop.h"

#include "platform/base/Errors.h"

#include <strings.h>
#include <unistd.h>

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
    bool published;
    {
        std::lock_guard lock(mutex_);
        executor = executor_;
        published = published_.contains(key(request.window));
    }
    // Only windows this process put on the desktop can be acted on from outside.
    if (!executor || !published)
        return DesktopReply{FALSE, ERROR_INVALID_WINDOW_HANDLE, 0, 0};
    return (*executor)(request);
}

void Desktop::setSessionHandler(DesktopChannel::SessionHandler handler) {
    auto next =
        handler ? std::make_shared<DesktopChannel::SessionHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(mutex_);
    sessionHandler_ = std::move(next);
}

void Desktop::openSession(int socket) {
    std::shared_ptr<DesktopChannel::SessionHandler> handler;
    {
        std::lock_guard lock(mutex_);
        handler = sessionHandler_;
    }
    if (handler)
        (*handler)(socket);
    else
        ::close(socket);
}

BOOL Desktop::ensureChannel(std::unique_ptr<DesktopChannel>& stale) {
    auto area = DesktopDirectory::area();
    if (!area)
        return FALSE;
    const std::string* dir = &area->path;
    // The runtime directory can change under a running process (tests point it elsewhere),
    // and a forked child inherits a channel that is not its own; either way a new channel is
    // opened, or the records would name a socket nobody serves.
    if (channel_ && (!channel_->listening() || channel_->directory() != *dir)) {
        stale = std::move(channel_);
        published_.clear();
    }
    if (!channel_) {
        auto channel = std::make_unique<DesktopChannel>(
            [this](const DesktopRequest& request) { return serve(request); },
            [this](int socket) { openSession(socket); });
        if (!channel->listening())
            return FALSE;
        channel_ = std::move(channel);
    }
    return TRUE;
}

BOOL Desktop::listen() {
    std::unique_ptr<DesktopChannel> stale; // stopped outside the lock: it may be serving
    std::lock_guard lock(mutex_);
    return ensureChannel(stale);
}

BOOL Desktop::publish(const DesktopRecord& record) {
    std::unique_ptr<DesktopChannel> stale; // stopped outside the lock: it may be serving
    std::lock_guard lock(mutex_);
    // Without a channel nobody could act on the window, so it is not published.
    if (!ensureChannel(stale))
        return FALSE;
    if (!DesktopDirectory::publish(record))
        return FALSE;
    published_.insert(key(record.window)) = true;
    return TRUE;
}

BOOL Desktop::withdraw(std::uint64_t window) {
    std::lock_guard lock(mutex_);
    published_.erase(key(window));
    return DesktopDirectory::withdraw(window);
}

bool Desktop::isPublished(std::uint64_t window) {
    std::lock_guard lock(mutex_);
    return published_.contains(key(window));
}

std::vector<DesktopRecord> Desktop::findOthers(const char* className, const char* title) {
    std::vector<DesktopRecord> out;
    for (auto& record : DesktopDirectory::listOthers()) {
        if (className && ::strcasecmp(record.className.c_str(), className) != 0)
            continue;
        if (title && record.title != title)
            continue;
        out.push_back(std::move(record));
    }
    return out;
}

std::optional<DesktopReply> Desktop::ask(const DesktopProcess& process, std::uint64_t window,
                                         DesktopOp op, std::int64_t arg) {
    return DesktopChannel::send(process, DesktopRequest{op, window, arg}, kRequestTimeout);
}

} // namespace afx::platform

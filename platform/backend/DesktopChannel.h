// The desktop's request channel: each process that publishes windows listens on a Unix socket
// in the runtime directory's "desktop" area ("<pid>-<start time>.sock"), and another process of
// the same user sends it small requests about one of its windows (query, restore, bring to top,
// set foreground) and waits, boundedly, for the answer.
//
// The service receives on one thread and answers on a few workers; the handler, which may be
// called on several workers at once, decides how a request is carried out (the window layer
// hands it to the window's own thread as input).
// A peer is served only when the kernel says it runs as this user; the same check is made of
// the listener by the sender. No call waits longer than its timeout, whatever the peer does.
#pragma once

#include "platform/backend/DesktopDirectory.h"
#include "platform/base/Types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace afx::platform {

enum class DesktopOp : std::uint32_t {
    Query = 1, // answers the window's state bits; FALSE when it is gone
    Restore,
    BringToTop,
    SetForeground,
    // Opens a session: the connection stays open for a conversation of the service's own (see
    // DesktopChannel::openSession); the window and argument are not used.
    Session,
};

struct DesktopRequest {
    DesktopOp op = DesktopOp::Query;
    std::uint64_t window = 0;
    std::int64_t arg = 0;
};

struct DesktopReply {
    BOOL result = FALSE;
    DWORD lastError = 0;
    std::uint32_t state = 0;
    std::uint64_t value = 0;
};

class DesktopChannel {
public:
    using Handler = std::function<DesktopReply(const DesktopRequest&)>;
    // Takes over the connection of an accepted session (its descriptor, which it must close);
    // it is called on a worker, so it should hand the conversation to a thread of its own.
    using SessionHandler = std::function<void(int socket)>;

    // Starts listening for this process; listening() says whether that worked. Without a
    // session handler, sessions are refused.
    explicit DesktopChannel(Handler handler, SessionHandler sessions = nullptr);
    ~DesktopChannel();
    DesktopChannel(const DesktopChannel&) = delete;
    DesktopChannel& operator=(const DesktopChannel&) = delete;

    bool listening() const;
    // The directory the socket is in ("" when not listening).
    std::string directory() const;

    // Sends one request to a process and waits at most `timeout` for its answer. Nothing, with
    // the last error set, when the peer is gone, refuses, is not of this user or does not
    // answer in time (ERROR_TIMEOUT).
    static std::optional<DesktopReply> send(const DesktopProcess& peer,
                                            const DesktopRequest& request,
                                            std::chrono::milliseconds timeout);

    // Opens a session with a process: a connected SOCK_SEQPACKET socket (non-blocking, checked
    // to be that process, of this user) whose further messages belong to the peer's session
    // handler. -1, with the last error set, when the peer cannot be reached, refuses or does not
    // answer within `timeout`. The caller closes it.
    static int openSession(const DesktopProcess& peer, std::chrono::milliseconds timeout);

    // The exchange itself, over a socket already connected to a process's channel.
    static std::optional<DesktopReply> exchange(int socket, const DesktopRequest& request,
                                                std::chrono::milliseconds timeout);

    // Whether a peer with these kernel credentials may talk to this process.
    static bool acceptsPeer(const ucred& credentials);

    // How long the service waits for a connected peer to send its request; each connection
    // has its own deadline, and connections are served side by side.
    static constexpr std::chrono::milliseconds kReceiveTimeout{1000};
    // Connections waiting for their request at once, and requests carried out at once.
    static constexpr std::size_t kMaxPendingConnections = 256;
    static constexpr std::size_t kMaxWorkers = 8;

private:
    struct Service;
    std::unique_ptr<Service> service_;
};

} // namespace afx::platform

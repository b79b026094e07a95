#include "platform/com/RemoteDispatch.h"

#include "platform/backend/Desktop.h"
#include "platform/backend/DesktopChannel.h"
#include "platform/base/Errors.h"
#include "platform/com/Marshal.h"
#include "platform/com/RunningObjectTable.h"
#include "platform/user/ThreadCall.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace afx::platform::remote {

namespace {

using Clock = std::chrono::steady_clock;

// A call is one SOCK_SEQPACKET message "magic, operation, arguments"; its answer is one message
// "magic, result, values". A session carries one call at a time.
constexpr std::uint32_t kCallMagic = 0x41465843;   // "AFXC"
constexpr std::uint32_t kAnswerMagic = 0x41465844; // "AFXD"

enum class Op : std::uint32_t { Root = 1, Names = 2, Invoke = 3, Release = 4 };

constexpr std::uint32_t kMaxNames = 64;
constexpr std::uint32_t kMaxArgs = 64;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : int(left.count());
}

// One whole message, or nothing: 0 when the peer closed, -1 for an error, and a size above
// kMaxMessage for a message that did not fit (its bytes are dropped, the session stays in step).
ssize_t receiveMessage(int fd, std::string& buffer) {
    buffer.resize(wire::kMaxMessage);
    for (;;) {
        ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n >= 0)
            buffer.resize(std::min<std::size_t>(std::size_t(n), wire::kMaxMessage));
        return n;
    }
}

// Room for one message, kept from one message to the next, so that none is cleared for each.
class Inbox {
public:
    // As receiveMessage; what arrived is bytes().
    ssize_t receive(int fd) {
        for (;;) {
            ssize_t n = ::recv(fd, room_.data(), room_.size(), MSG_DONTWAIT | MSG_TRUNC);
            if (n < 0 && errno == EINTR)
                continue;
            size_ = n < 0 ? 0 : std::min<std::size_t>(std::size_t(n), wire::kMaxMessage);
            return n;
        }
    }
    std::string_view bytes() const { return {room_.data(), size_}; }

private:
    std::string room_ = std::string(wire::kMaxMessage, '\0');
    std::size_t size_ = 0;
};

bool sendMessage(int fd, const std::string& bytes, Clock::time_point deadline) {
    for (;;) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == ssize_t(bytes.size()))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, remainingMs(deadline)) > 0)
                continue;
        }
        return false;
    }
}

std::string answer(HRESULT hr) {
    wire::Writer out;
    out.u32(kAnswerMagic);
    out.i32(hr);
    return out.take();
}

// --- The server ------------------------------------------------------------------------------

struct Export {
    IDispatch* object;
    DWORD owner;
    std::uint64_t handouts; // how many times the client was given it, less what it gave back
};

// A session's calls are read by its own thread until the first call that reaches an object:
// from then on the thread that owns that object reads them itself, from its message waits, and
// runs those that are for it with no other thread in between. The session's own thread takes
// the session back when that thread ends, or when what it reads is the session's end.
class ServerSession : public std::enable_shared_from_this<ServerSession> {
public:
    ServerSession(int fd, RootLookup lookup, RootOwner owner, int stopFd)
        : fd_(fd), lookup_(std::move(lookup)), owner_(std::move(owner)), stopFd_(stopFd) {}
    ~ServerSession() {
        ::close(fd_);
        if (backFd_ >= 0)
            ::close(backFd_);
    }

    void run() {
        for (;;) {
            // While another thread reads the session, this one waits for it to give it back.
            const bool reading = reader_.load() == 0;
            pollfd p[2] = {{reading ? fd_ : backFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            int n = ::poll(p, 2, -1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || (p[1].revents & POLLIN))
                break;
            if (!p[0].revents)
                continue;
            if (!reading) {
                std::uint64_t count = 0;
                [[maybe_unused]] ssize_t r = ::read(backFd_, &count, sizeof count);
                continue;
            }
            ssize_t size = receiveMessage(fd_, message_);
            if (size < 0 && errno == EAGAIN)
                continue;
            if (size <= 0)
                break; // the client closed the session, or it broke
            std::string reply = std::size_t(size) > wire::kMaxMessage
                                    ? answer(RPC_E_INVALID_DATAPACKET)
                                    : carryOut(message_, true);
            if (!reply.empty() && !sendMessage(fd_, reply, Clock::now() + std::chrono::seconds(5)))
                break;
        }
        stopReading();
        releaseAll();
    }

private:
    // On the thread of the session's first call to an object, when it runs that call: from now
    // on that thread reads the session.
    void readHere() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
        }
        // The watch holds the session, which keeps the descriptor open while the thread polls.
        auto self = shared_from_this();
        auto watch = watchDescriptor(
            fd_, [self] { self->readOnOwner(); }, [self] { self->giveBack(); });
        if (!watch) {
            giveBack(); // it cannot: the session's own thread reads on
            return;
        }
        bool stopped = false;
        {
            std::lock_guard lock(mutex_);
            stopped = stopped_;
            if (!stopped)
                watch_ = watch;
        }
        if (stopped)
            unwatchDescriptor(watch);
    }

    // On the thread that reads the session, when the session is readable.
    void readOnOwner() {
        std::lock_guard reading(readMutex_);
        ssize_t size = ownerInbox_.receive(fd_);
        if (size < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (size <= 0) {
            giveBack(); // the session's own thread sees its end, and ends it
            return;
        }
        std::string reply = std::size_t(size) > wire::kMaxMessage
                                ? answer(RPC_E_INVALID_DATAPACKET)
                                : carryOut(ownerInbox_.bytes(), false);
        // Never blocks the thread: a client that does not read its answers loses the session.
        if (!reply.empty())
            sendWithoutWaiting(reply);
    }

    // The reading thread gives the session back to the session's own thread.
    void giveBack() {
        std::shared_ptr<DescriptorWatch> watch;
        {
            std::lock_guard lock(mutex_);
            watch = std::move(watch_);
            resumeOwnReading();
        }
        unwatchDescriptor(watch);
    }
    // Lets the session's own thread read the session again.
    void resumeOwnReading() {
        reader_.store(0);
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(backFd_, &one, sizeof one);
    }

    // The session's own thread is ending: no thread reads the session any more.
    void stopReading() {
        std::shared_ptr<DescriptorWatch> watch;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            watch = std::move(watch_);
        }
        unwatchDescriptor(watch);
    }

    // The thread a call must run on, from the call's header alone.
    DWORD ownerOf(wire::Reader header, Op& op, HRESULT& refusal) {
        std::uint32_t magic = 0;
        std::uint32_t code = 0;
        if (!header.u32(magic) || magic != kCallMagic || !header.u32(code) || code < 1 ||
            code > 4) {
            refusal = RPC_E_INVALID_DATAPACKET;
            return 0;
        }
        op = Op(code);
        if (op == Op::Root) {
            std::uint32_t cookie = 0;
            DWORD thread = header.u32(cookie) ? owner_(cookie) : 0;
            refusal = thread ? S_OK : MK_E_UNAVAILABLE;
            return thread;
        }
        std::uint64_t id = 0;
        if (!header.u64(id)) {
            refusal = RPC_E_INVALID_DATAPACKET;
            return 0;
        }
        std::lock_guard lock(mutex_);
        auto it = exports_.find(id);
        refusal = it == exports_.end() ? RPC_E_INVALID_OBJECT : S_OK;
        return it == exports_.end() ? 0 : it->second.owner;
    }

    // Hands the call to its object's thread, which answers it itself (one hop fewer than
    // handing the answer back); what is answered here at once is a call that cannot run there.
    // Read by the session's own thread, the first call to an object also hands the reading of
    // the session to that object's thread.
    std::string carryOut(std::string_view message, bool onSessionThread) {
        Op op{};
        HRESULT refusal = S_OK;
        DWORD thread = ownerOf(wire::Reader(message), op, refusal);
        if (!thread)
            return answer(refusal);
        DWORD none = 0;
        const bool handOver =
            onSessionThread && backFd_ >= 0 && reader_.compare_exchange_strong(none, thread);
        auto pending = std::make_shared<PendingCall>(shared_from_this(), handOver);
        BOOL posted = postThreadAction(thread, [pending, message = std::string(message), thread] {
            ServerSession& session = *pending->session;
            pending->ran = true;
            if (pending->handsOver)
                session.readHere();
            std::string out = session.handle(message, thread);
            // Never blocks the owner: a client that does not read its answers loses the session.
            session.sendWithoutWaiting(out);
        });
        if (posted)
            return {};
        pending->ran = true; // answered here
        if (handOver)
            reader_.store(0);
        return answer(RPC_E_DISCONNECTED);
    }

    // A call queued for its object's thread. Dropped unrun, as it is when the thread ends before
    // it gets to it, it answers that the object has gone (and gives back the session it was to
    // hand over); the thread's queue drops it under the layer's lock, so this takes no other.
    struct PendingCall {
        PendingCall(std::shared_ptr<ServerSession> s, bool handing)
            : session(std::move(s)), handsOver(handing) {}
        PendingCall(const PendingCall&) = delete;
        PendingCall& operator=(const PendingCall&) = delete;
        ~PendingCall() {
            if (ran)
                return;
            if (handsOver)
                session->resumeOwnReading();
            session->sendWithoutWaiting(answer(RPC_E_DISCONNECTED));
        }
        std::shared_ptr<ServerSession> session;
        bool handsOver;
        bool ran = false;
    };

    // Sends an answer if the socket takes it now; a session that does not is shut down.
    void sendWithoutWaiting(const std::string& out) {
        if (::send(fd_, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL) != ssize_t(out.size()))
            ::shutdown(fd_, SHUT_RDWR);
    }

    // On the object's thread: decodes, calls, encodes.
    std::string handle(const std::string& message, DWORD thread) {
        wire::Reader in(message);
        std::uint32_t magic = 0;
        std::uint32_t code = 0;
        in.u32(magic);
        in.u32(code);
        switch (Op(code)) {
        case Op::Root:
            return root(in, thread);
        case Op::Names:
            return names(in);
        case Op::Invoke:
            return invoke(in, thread);
        case Op::Release:
            return release(in);
        }
        return answer(RPC_E_INVALID_DATAPACKET);
    }

    std::string root(wire::Reader& in, DWORD thread) {
        std::uint32_t cookie = 0;
        in.u32(cookie);
        IUnknown* unknown = nullptr;
        HRESULT hr = lookup_(cookie, unknown);
        if (FAILED(hr))
            return answer(hr);
        IDispatch* dispatch = nullptr;
        hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        unknown->Release();
        if (FAILED(hr) || !dispatch)
            return answer(FAILED(hr) ? hr : E_NOINTERFACE);
        std::uint64_t id = 0;
        exportObject(dispatch, thread, id);
        dispatch->Release();
        wire::Writer out;
        out.u32(kAnswerMagic);
        out.i32(S_OK);
        out.u64(id);
        return out.take();
    }

    IDispatch* target(wire::Reader& in) {
        std::uint64_t id = 0;
        in.u64(id);
        std::lock_guard lock(mutex_);
        auto it = exports_.find(id);
        return it == exports_.end() ? nullptr : it->second.object;
    }

    std::string names(wire::Reader& in) {
        IDispatch* object = target(in);
        std::uint32_t count = 0;
        if (!object)
            return answer(RPC_E_INVALID_OBJECT);
        if (!in.u32(count) || count == 0 || count > kMaxNames)
            return answer(RPC_E_INVALID_DATAPACKET);
        std::vector<BSTR> texts;
        bool ok = true;
        for (std::uint32_t i = 0; i < count && ok; ++i) {
            BSTR text = nullptr;
            ok = in.text(text) && text != nullptr;
            if (text)
                texts.push_back(text);
        }
        HRESULT hr = RPC_E_INVALID_DATAPACKET;
        std::vector<DISPID> ids(count, DISPID_UNKNOWN);
        if (ok && in.atEnd())
            hr = object->GetIDsOfNames(IID_NULL, texts.data(), count, LOCALE_USER_DEFAULT,
                                       ids.data());
        for (BSTR text : texts)
            SysFreeString(text);
        wire::Writer out;
        out.u32(kAnswerMagic);
        out.i32(hr);
        out.u32(count);
        for (DISPID id : ids)
            out.i32(id);
        return out.take();
    }

    std::string invoke(wire::Reader& in, DWORD thread) {
        IDispatch* object = target(in);
        if (!object)
            return answer(RPC_E_INVALID_OBJECT);
        std::int32_t member = 0;
        std::uint16_t flags = 0;
        std::uint8_t wantResult = 0;
        std::uint32_t argCount = 0;
        if (!in.i32(member) || !in.u16(flags) || !in.u8(wantResult) || !in.u32(argCount) ||
            argCount > kMaxArgs)
            return answer(RPC_E_INVALID_DATAPACKET);
        std::vector<VARIANT> args;
        args.reserve(argCount);
        HRESULT hr = S_OK;
        auto import = [this](std::uint64_t id, IDispatch*& out) { return importObject(id, out); };
        for (std::uint32_t i = 0; i < argCount && SUCCEEDED(hr); ++i) {
            VARIANT v;
            hr = wire::readVariant(in, v, import);
            if (SUCCEEDED(hr))
                args.push_back(v);
        }
        std::uint32_t namedCount = 0;
        std::vector<DISPID> named;
        if (SUCCEEDED(hr) && (!in.u32(namedCount) || namedCount > argCount))
            hr = RPC_E_INVALID_DATAPACKET;
        for (std::uint32_t i = 0; i < namedCount && SUCCEEDED(hr); ++i) {
            std::int32_t id = 0;
            if (!in.i32(id))
                hr = RPC_E_INVALID_DATAPACKET;
            named.push_back(id);
        }
        if (SUCCEEDED(hr) && !in.atEnd())
            hr = RPC_E_INVALID_DATAPACKET;

        VARIANT result;
        VariantInit(&result);
        EXCEPINFO info;
        std::memset(&info, 0, sizeof info);
        UINT argError = 0;
        if (SUCCEEDED(hr)) {
            DISPPARAMS params{args.data(), named.data(), argCount, namedCount};
            hr = object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, WORD(flags), &params,
                                wantResult ? &result : nullptr, &info, &argError);
        }
        for (VARIANT& v : args)
            VariantClear(&v);

        wire::Writer out;
        out.u32(kAnswerMagic);
        auto exporter = [this, thread](IDispatch* o, std::uint64_t& id) {
            return exportObject(o, thread, id);
        };
        wire::Writer values;
        HRESULT encoded = wire::writeVariant(values, result, exporter);
        VariantClear(&result);
        if (FAILED(encoded)) {
            // A result that cannot cross is reported as the call's failure, never half-sent.
            hr = encoded;
            values = wire::Writer();
            VARIANT empty;
            VariantInit(&empty);
            wire::writeVariant(values, empty, nullptr);
        }
        out.i32(hr);
        std::string bytes = out.take() + values.take();
        wire::Writer tail;
        tail.u8(hr == DISP_E_EXCEPTION ? 1 : 0);
        if (hr == DISP_E_EXCEPTION) {
            if (info.pfnDeferredFillIn)
                info.pfnDeferredFillIn(&info);
            wire::writeExcepInfo(tail, info);
        }
        wire::clearExcepInfo(info);
        tail.u32(argError);
        return bytes + tail.take();
    }

    std::string release(wire::Reader& in) {
        std::uint64_t id = 0;
        std::uint32_t count = 0;
        if (!in.u64(id) || !in.u32(count) || count == 0 || !in.atEnd())
            return answer(RPC_E_INVALID_DATAPACKET);
        IDispatch* drop = nullptr;
        {
            std::lock_guard lock(mutex_);
            auto it = exports_.find(id);
            if (it == exports_.end())
                return answer(RPC_E_INVALID_OBJECT);
            if (count > it->second.handouts)
                return answer(E_INVALIDARG); // more than it was ever given: changes nothing
            it->second.handouts -= count;
            if (it->second.handouts == 0) {
                drop = it->second.object;
                ids_.erase(drop);
                exports_.erase(it);
            }
        }
        if (drop)
            drop->Release();
        return answer(S_OK);
    }

    HRESULT exportObject(IDispatch* object, DWORD thread, std::uint64_t& id) {
        std::lock_guard lock(mutex_);
        auto known = ids_.find(object);
        if (known != ids_.end()) {
            id = known->second;
            ++exports_[id].handouts;
            return S_OK;
        }
        object->AddRef();
        id = nextId_++;
        exports_[id] = Export{object, thread, 1};
        ids_[object] = id;
        return S_OK;
    }

    // A reference the client passes back: only objects this session handed out, and still holds.
    HRESULT importObject(std::uint64_t id, IDispatch*& object) {
        std::lock_guard lock(mutex_);
        auto it = exports_.find(id);
        if (it == exports_.end())
            return RPC_E_INVALID_OBJECT;
        object = it->second.object;
        object->AddRef();
        return S_OK;
    }

    // The session has ended: every reference it held is released on its object's own thread.
    void releaseAll() {
        std::map<DWORD, std::vector<IDispatch*>> byThread;
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, e] : exports_)
                byThread[e.owner].push_back(e.object);
            exports_.clear();
            ids_.clear();
        }
        for (auto& entry : byThread) {
            // A thread that has ended took its objects' last chance to be released with it.
            postThreadAction(entry.first, [objects = std::move(entry.second)] {
                for (IDispatch* o : objects)
                    o->Release();
            });
        }
    }

    int fd_;
    RootLookup lookup_;
    RootOwner owner_;
    int stopFd_;
    // Written when the session is given back to its own thread.
    int backFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread that reads the session's calls; 0 while the session's own thread does.
    std::atomic<DWORD> reader_{0};
    // What the session's own thread read last, and what another thread reading it did (one at
    // a time: a thread that was given the session may still be reading as it gives it back).
    std::string message_;
    std::mutex readMutex_;
    Inbox ownerInbox_;
    std::mutex mutex_;
    std::shared_ptr<DescriptorWatch> watch_; // while another thread reads
    bool stopped_ = false;
    std::unordered_map<std::uint64_t, Export> exports_;
    std::unordered_map<IDispatch*, std::uint64_t> ids_;
    std::uint64_t nextId_ = 1;
};

struct Server {
    RootLookup lookup;
    RootOwner owner;
    int stopFd = ::eventfd(0, EFD_CLOEXEC);
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex mutex;
    std::vector<Running> sessions;

    ~Server() {
        Desktop::instance().setSessionHandler(nullptr);
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(stopFd, &one, sizeof one);
        std::vector<Running> running;
        {
            std::lock_guard lock(mutex);
            running.swap(sessions);
        }
        for (Running& r : running)
            r.thread.join();
        ::close(stopFd);
    }

    void take(int fd) {
        auto session = std::make_shared<ServerSession>(fd, lookup, owner, stopFd);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(mutex);
        // Sessions that have ended are joined here, so a long-lived server keeps no threads of
        // clients that are gone.
        for (std::size_t i = sessions.size(); i-- > 0;) {
            if (sessions[i].finished->load()) {
                sessions[i].thread.join();
                sessions.erase(sessions.begin() + std::ptrdiff_t(i));
            }
        }
        sessions.push_back({std::thread([session, finished] {
                                session->run();
                                finished->store(true);
                            }),
                            finished});
    }
};

std::mutex& serverLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<Server>& server() {
    static std::shared_ptr<Server> instance;
    return instance;
}

// --- The client ------------------------------------------------------------------------------

class Proxy;

class ClientSession : public std::enable_shared_from_this<ClientSession> {
public:
    ClientSession(DesktopProcess peer, int fd) : peer_(peer), fd_(fd) {}
    ~ClientSession() { ::close(fd_); }

    const DesktopProcess& peer() const { return peer_; }

    // One call: its answer's bytes after the result code, in `values`. A session that timed out
    // or lost its peer stays broken: every later call answers RPC_E_DISCONNECTED.
    HRESULT call(const std::string& request, std::string& values) {
        std::lock_guard lock(callMutex_);
        if (broken_)
            return RPC_E_DISCONNECTED;
        const auto deadline = Clock::now() + kCallTimeout;
        if (!sendMessage(fd_, request, deadline)) {
            broken_ = true;
            return RPC_E_DISCONNECTED;
        }
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            // A server that is killed closes the session at once; one that hangs is watched.
            int n = ::poll(&p, 1, std::min(250, remainingMs(deadline)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0) {
                ssize_t size = inbox_.receive(fd_);
                if (size < 0 && errno == EAGAIN)
                    continue;
                if (size <= 0 || std::size_t(size) > wire::kMaxMessage) {
                    broken_ = true;
                    return RPC_E_DISCONNECTED;
                }
                break;
            }
            if (!DesktopDirectory::isAlive(peer_)) {
                broken_ = true;
                return RPC_E_DISCONNECTED;
            }
            if (remainingMs(deadline) == 0) {
                broken_ = true;
                return RPC_E_TIMEOUT;
            }
        }
        std::string_view message = inbox_.bytes();
        wire::Reader in(message);
        std::uint32_t magic = 0;
        std::int32_t hr = 0;
        if (!in.u32(magic) || magic != kAnswerMagic || !in.i32(hr)) {
            broken_ = true;
            return RPC_E_INVALID_DATAPACKET;
        }
        values.assign(message.substr(8));
        return hr;
    }

    // The proxy for an object the server has just handed out (once more).
    IDispatch* proxyFor(std::uint64_t id);
    void forget(std::uint64_t id, Proxy* proxy);

private:
    DesktopProcess peer_;
    int fd_;
    std::mutex callMutex_;
    bool broken_ = false;
    Inbox inbox_; // the answers, read under callMutex_
    std::mutex proxiesMutex_;
    std::unordered_map<std::uint64_t, Proxy*> proxies_;
};

class Proxy final : public IDispatch {
public:
    Proxy(std::shared_ptr<ClientSession> session, std::uint64_t id)
        : session_(std::move(session)), id_(id) {}

    // Another handout of the same object while this proxy lives; false when it is going.
    bool adopt() {
        ULONG refs = refs_.load();
        while (refs != 0)
            if (refs_.compare_exchange_weak(refs, refs + 1)) {
                handouts_.fetch_add(1);
                return true;
            }
        return false;
    }

    const std::shared_ptr<ClientSession>& session() const { return session_; }
    std::uint64_t id() const { return id_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            AddRef();
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --refs_;
        if (left == 0) {
            session_->forget(id_, this);
            wire::Writer out;
            out.u32(kCallMagic);
            out.u32(std::uint32_t(Op::Release));
            out.u64(id_);
            out.u32(std::uint32_t(handouts_.load()));
            std::string ignored;
            session_->call(out.take(), ignored); // a server that has gone holds nothing anyway
            delete this;
        }
        return left;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo)
            return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo)
            *ppTInfo = nullptr;
        return E_NOTIMPL;
    }

    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                               DISPID* rgDispId) override {
        if (!rgszNames || !rgDispId)
            return E_POINTER;
        if (cNames == 0 || cNames > kMaxNames)
            return E_INVALIDARG;
        wire::Writer out;
        out.u32(kCallMagic);
        out.u32(std::uint32_t(Op::Names));
        out.u64(id_);
        out.u32(cNames);
        for (UINT i = 0; i < cNames; ++i) {
            if (!rgszNames[i])
                return E_POINTER;
            std::size_t length = std::wcslen(rgszNames[i]);
            if (length > wire::kMaxString)
                return E_INVALIDARG;
            out.text(rgszNames[i], length);
        }
        std::string values;
        HRESULT hr = session_->call(out.take(), values);
        wire::Reader in(values);
        std::uint32_t count = 0;
        if (values.empty())
            return hr;
        if (!in.u32(count) || count != cNames)
            return RPC_E_INVALID_DATAPACKET;
        for (UINT i = 0; i < cNames; ++i) {
            std::int32_t id = DISPID_UNKNOWN;
            if (!in.i32(id))
                return RPC_E_INVALID_DATAPACKET;
            rgDispId[i] = id;
        }
        return hr;
    }

    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        const DISPPARAMS& params = pDispParams ? *pDispParams : none;
        if (params.cArgs > kMaxArgs || params.cNamedArgs > params.cArgs ||
            (params.cArgs && !params.rgvarg) || (params.cNamedArgs && !params.rgdispidNamedArgs))
            return E_INVALIDARG;
        wire::Writer out;
        out.u32(kCallMagic);
        out.u32(std::uint32_t(Op::Invoke));
        out.u64(id_);
        out.i32(dispIdMember);
        out.u16(wFlags);
        out.u8(pVarResult ? 1 : 0);
        out.u32(params.cArgs);
        // Only objects of the same server can be passed back to it.
        auto exporter = [this](IDispatch* object, std::uint64_t& id) -> HRESULT {
            auto* proxy = dynamic_cast<Proxy*>(object);
            if (!proxy || proxy->session() != session_)
                return DISP_E_TYPEMISMATCH;
            id = proxy->id();
            return S_OK;
        };
        for (UINT i = 0; i < params.cArgs; ++i) {
            HRESULT hr = wire::writeVariant(out, params.rgvarg[i], exporter);
            if (FAILED(hr)) {
                if (puArgErr)
                    *puArgErr = i;
                return hr;
            }
        }
        out.u32(params.cNamedArgs);
        for (UINT i = 0; i < params.cNamedArgs; ++i)
            out.i32(params.rgdispidNamedArgs[i]);

        std::string values;
        HRESULT hr = session_->call(out.take(), values);
        if (values.empty())
            return hr;
        wire::Reader in(values);
        VARIANT result;
        auto importer = [this](std::uint64_t id, IDispatch*& object) {
            object = session_->proxyFor(id);
            return object ? S_OK : E_OUTOFMEMORY;
        };
        HRESULT decoded = wire::readVariant(in, result, importer);
        if (FAILED(decoded))
            return RPC_E_INVALID_DATAPACKET;
        std::uint8_t hasException = 0;
        EXCEPINFO info;
        std::memset(&info, 0, sizeof info);
        std::uint32_t argError = 0;
        bool ok = in.u8(hasException) && (!hasException || wire::readExcepInfo(in, info)) &&
                  in.u32(argError);
        if (!ok) {
            VariantClear(&result);
            wire::clearExcepInfo(info);
            return RPC_E_INVALID_DATAPACKET;
        }
        if (pVarResult)
            *pVarResult = result;
        else
            VariantClear(&result);
        if (pExcepInfo)
            *pExcepInfo = info;
        else
            wire::clearExcepInfo(info);
        if (puArgErr && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND))
            *puArgErr = argError;
        return hr;
    }

private:
    ~Proxy() = default;

    std::atomic<ULONG> refs_{1};
    std::atomic<std::uint64_t> handouts_{1};
    std::shared_ptr<ClientSession> session_;
    std::uint64_t id_;
};

IDispatch* ClientSession::proxyFor(std::uint64_t id) {
    std::lock_guard lock(proxiesMutex_);
    auto it = proxies_.find(id);
    if (it != proxies_.end() && it->second->adopt())
        return it->second;
    auto* proxy = new (std::nothrow) Proxy(shared_from_this(), id);
    if (proxy)
        proxies_[id] = proxy;
    return proxy;
}

void ClientSession::forget(std::uint64_t id, Proxy* proxy) {
    std::lock_guard lock(proxiesMutex_);
    auto it = proxies_.find(id);
    if (it != proxies_.end() && it->second == proxy)
        proxies_.erase(it);
}

// One session per server process, shared by every proxy of this process for its objects; it
// closes when the last of them goes.
std::shared_ptr<ClientSession> sessionWith(const DesktopProcess& peer) {
    static std::mutex lock;
    static std::map<std::pair<pid_t, std::uint64_t>, std::weak_ptr<ClientSession>> sessions;
    std::lock_guard guard(lock);
    std::erase_if(sessions, [](const auto& entry) { return entry.second.expired(); });
    auto key = std::make_pair(peer.pid, peer.startTime);
    if (auto existing = sessions[key].lock())
        return existing;
    int fd = DesktopChannel::openSession(peer, Desktop::kRequestTimeout);
    if (fd < 0)
        return nullptr;
    auto session = std::make_shared<ClientSession>(peer, fd);
    sessions[key] = session;
    return session;
}

} // namespace

BOOL serve(RootLookup lookup, RootOwner owner) {
    // The desktop is made first, so that it outlives the server, whose end withdraws from it.
    Desktop& desktop = Desktop::instance();
    std::lock_guard lock(serverLock());
    if (!server()) {
        auto s = std::make_shared<Server>();
        s->lookup = std::move(lookup);
        s->owner = std::move(owner);
        std::weak_ptr<Server> weak = s;
        desktop.setSessionHandler([weak](int fd) {
            if (auto s = weak.lock())
                s->take(fd);
            else
                ::close(fd);
        });
        server() = std::move(s);
    }
    return desktop.listen();
}

HRESULT connect(const DesktopProcess& process, DWORD cookie, IUnknown** ppunk) {
    *ppunk = nullptr;
    auto session = sessionWith(process);
    if (!session) // a live server that did not answer in time, or one that is going away
        return GetLastError() == ERROR_TIMEOUT && DesktopDirectory::isAlive(process)
                   ? RPC_E_TIMEOUT
                   : RPC_E_DISCONNECTED;
    wire::Writer out;
    out.u32(kCallMagic);
    out.u32(std::uint32_t(Op::Root));
    out.u32(cookie);
    std::string values;
    HRESULT hr = session->call(out.take(), values);
    if (FAILED(hr))
        return hr;
    wire::Reader in(values);
    std::uint64_t id = 0;
    if (!in.u64(id) || id == 0)
        return RPC_E_INVALID_DATAPACKET;
    IDispatch* proxy = session->proxyFor(id);
    if (!proxy)
        return E_OUTOFMEMORY;
    *ppunk = proxy;
    return S_OK;
}

} // namespace afx::platform::remote

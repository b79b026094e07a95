// Dispatch calls across processes, over sessions of the desktop's request channel.
//
// A client holds one session with each server process it talks to; every proxy it holds stands
// for one object the server has handed out on that session, and the server holds one reference
// to each such object for as long as the client's proxies live. When the client releases its
// last proxy of an object, exits or is killed, the session says so (or closes) and the server
// releases what it held for it. Each call runs in the server on the thread that owns the
// object, through that thread's message loop; the client waits at most kCallTimeout, and learns
// of a server that has gone (RPC_E_DISCONNECTED) as soon as its process ends.
#pragma once

#include "platform/backend/DesktopDirectory.h"
#include "platform/com/Unknown.h"

#include <chrono>
#include <functional>

namespace afx::platform::remote {

// How long a client waits for the answer to one call of a live server.
inline constexpr std::chrono::milliseconds kCallTimeout{30000};

// What a session's "root" request names: a registration of the running-object table, found
// (on the thread that registered it, which answers it with a reference added) by its cookie.
using RootLookup = std::function<HRESULT(DWORD cookie, IUnknown*& object)>;
// The thread that owns a registration, or 0 when there is none.
using RootOwner = std::function<DWORD(DWORD cookie)>;

// Starts taking sessions from other processes (once; later calls do nothing). FALSE, with the
// last error set, when this process cannot listen.
BOOL serve(RootLookup lookup, RootOwner owner);

// A proxy for the object of registration `cookie` in another process.
HRESULT connect(const DesktopProcess& process, DWORD cookie, IUnknown** ppunk);

} // namespace afx::platform::remote

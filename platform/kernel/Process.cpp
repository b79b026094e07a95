#include "platform/kernel/Process.h"

#include <chrono>
#include <thread>
#include <unistd.h>

DWORD WINAPI GetCurrentThreadId() {
    // The kernel's thread id: unique in the system while the thread lives, like Win32's.
    thread_local const auto id = DWORD(::gettid());
    return id;
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD WINAPI GetTickCount() {
    return DWORD(GetTickCount64());
}

ULONGLONG WINAPI GetTickCount64() {
    using namespace std::chrono;
    return ULONGLONG(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Win32 threads over POSIX threads.
//
// How each call maps onto Linux:
//
// - A thread is a detached pthread plus a kernel object (ThreadObject) that every handle to it
//   names. The object outlives the thread for as long as a handle is open, so the exit code
//   stays readable after the thread and everything it owned are gone. WaitForSingleObject on a
//   thread handle waits until the thread's function has returned (or ExitThread was called).
// - The thread id is the kernel thread id (gettid), the same value GetCurrentThreadId gives on
//   that thread. CreateThread returns only once the new thread has published it.
// - dwStackSize is the pthread stack size, rounded up to PTHREAD_STACK_MIN and whole pages; 0
//   takes the default. CREATE_SUSPENDED holds the new thread before it calls its function.
// - SuspendThread on a running thread sends it a real-time signal (SIGRTMIN+6; SIGRTMIN+7
//   resumes; the platform reserves both); the handler waits in sigsuspend until ResumeThread
//   brings the count back to 0 and sends the second signal. The platform keeps the count, so
//   the answers are Win32's: the previous count, or 0xFFFFFFFF with the last error for a bad
//   handle, a thread that has ended, or a count at MAXIMUM_SUSPEND_COUNT. Suspending another
//   thread returns once that thread has stopped in the handler (or has begun to end), but waits
//   for that at most 2 s: a target that keeps the signal blocked (or is never scheduled) is
//   not suspended, its count is taken back, and the answer is 0xFFFFFFFF with ERROR_TIMEOUT;
//   suspending oneself returns after being resumed. As on Win32, a thread suspended while it
//   holds a lock (the allocator's, say) holds it until resumed. A thread that only computes,
//   without any system call, is stopped at once on Linux; under ThreadSanitizer, which
//   delivers signals at its own safe points, it stops at its next call into the C library.
// - Priorities are the per-thread nice value (setpriority/getpriority on the thread id),
//   counted from the process's nice value at start-up: IDLE +19, LOWEST +10, BELOW_NORMAL +5,
//   NORMAL 0, ABOVE_NORMAL -5, HIGHEST -10, TIME_CRITICAL -20, clamped to -20..19. Reading
//   gives the nearest level. A raise the process may not make (no CAP_SYS_NICE, RLIMIT_NICE
//   too low) is refused with ERROR_PRIVILEGE_NOT_HELD and leaves the priority as it was.
// - GetCurrentThread is the pseudo-handle (HANDLE)-2. Threads not made by CreateThread (the
//   main thread, say) get their kernel object the first time they name themselves, and can
//   then be suspended, prioritised and waited on like any other. The thread layer owns the
//   kernel's pseudo-handle resolver.
#pragma once

#include "platform/kernel/KernelObject.h"

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define STILL_ACTIVE 259L
#define MAXIMUM_SUSPEND_COUNT 0x7F
#ifndef ERROR_SIGNAL_REFCOUNT_EXCEEDED
#define ERROR_SIGNAL_REFCOUNT_EXCEEDED 156L
#endif

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_IDLE (-15)

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId);
[[noreturn]] void WINAPI ExitThread(DWORD dwExitCode);
HANDLE WINAPI GetCurrentThread();
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
DWORD WINAPI SuspendThread(HANDLE hThread);
DWORD WINAPI ResumeThread(HANDLE hThread);
int WINAPI GetThreadPriority(HANDLE hThread);
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
DWORD WINAPI GetThreadId(HANDLE Thread);

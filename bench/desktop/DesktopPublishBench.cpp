// Publishing top-level windows to the desktop shared with the user's other processes: creates,
// shows, retitles and destroys N windows (1,000 unless told) and prints the cost of each
// window's round. Run it under `strace -c -f` to see the system calls each window costs
// (scripts/desktop-syscalls.sh does).
#include "platform/Win32.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Bench Window";
    if (!RegisterClassA(&wc))
        return 1;
    std::vector<HWND> windows;
    windows.reserve(std::size_t(count));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        HWND hwnd = CreateWindowExA(0, "Bench Window", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                    100, nullptr, nullptr, nullptr, nullptr);
        if (!hwnd)
            return 2;
        ShowWindow(hwnd, SW_SHOW);
        windows.push_back(hwnd);
    }
    const auto created = std::chrono::steady_clock::now();
    for (HWND hwnd : windows)
        DestroyWindow(hwnd);
    const auto end = std::chrono::steady_clock::now();
    auto perWindow = [count](auto d) {
        return std::chrono::duration<double, std::micro>(d).count() / count;
    };
    std::printf("%d windows: create and show %.1f us each, destroy %.1f us each\n", count,
                perWindow(created - start), perWindow(end - created));
    return 0;
}

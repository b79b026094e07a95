// The multi-line edit with a long text: what a typed character costs (the text changes, and
// the paragraph it changed is laid out again) and what a caret move costs (the layout is kept),
// for texts of 100, 1000 and 5000 lines, wrapped at the width and not. Prints how much more a
// typed character costs in the longest text than in the shortest: the layout of the untouched
// lines is kept, so the ratio stays far below the fifty times the text's length.
#include "platform/Win32.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace {

struct Edit {
    explicit Edit(int lines, bool wrapped) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "EditBenchParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "EditBenchParent", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += (i ? "\r\n" : "") + std::string("line ") + std::to_string(i) +
                    " of the text, long enough to wrap once or twice in a narrow edit";
        DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL;
        if (!wrapped)
            style |= ES_AUTOHSCROLL | WS_HSCROLL;
        edit = CreateWindowExA(0, "Edit", text.c_str(), style, 0, 0, 200, 280, parent, nullptr,
                               nullptr, nullptr);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, 0);
    }
    ~Edit() {
        DestroyWindow(parent);
        UnregisterClassA("EditBenchParent", nullptr);
    }
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;

    HWND parent = nullptr;
    HWND edit = nullptr;
};

// Nanoseconds a typed character took, by lines and wrapping.
std::map<std::pair<long, bool>, double>& typing() {
    static std::map<std::pair<long, bool>, double> t;
    return t;
}

void BM_TypeCharacter(benchmark::State& state) {
    Edit e(int(state.range(0)), state.range(1) != 0);
    bool add = true;
    long count = 0;
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A character and then Backspace, so the text stays the same size.
        SendMessageA(e.edit, WM_CHAR, add ? 'x' : '\b', 0);
        add = !add;
        ++count;
    }
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - begin;
    typing()[{long(state.range(0)), state.range(1) != 0}] = took.count() / double(count);
    state.SetLabel(state.range(1) ? "wrapped" : "one line each");
}
BENCHMARK(BM_TypeCharacter)->ArgsProduct({{100, 1000, 5000}, {0, 1}});

void BM_MoveCaretDown(benchmark::State& state) {
    Edit e(int(state.range(0)), state.range(1) != 0);
    int moved = 0;
    for (auto _ : state) {
        SendMessageA(e.edit, WM_KEYDOWN, ++moved % 200 ? VK_DOWN : VK_HOME, 0);
        if (moved % 200 == 0)
            SendMessageA(e.edit, EM_SETSEL, 0, 0);
    }
    state.SetLabel(state.range(1) ? "wrapped" : "one line each");
}
BENCHMARK(BM_MoveCaretDown)->ArgsProduct({{100, 1000, 5000}, {0, 1}});

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (bool wrapped : {false, true}) {
        auto shortest = typing().find({100L, wrapped});
        auto longest = typing().find({5000L, wrapped});
        if (shortest != typing().end() && longest != typing().end() && shortest->second > 0)
            std::printf("a typed character, %s: 5000 lines cost %.1f times 100 lines\n",
                        wrapped ? "wrapped" : "one line each", longest->second / shortest->second);
    }
    benchmark::Shutdown();
    return 0;
}

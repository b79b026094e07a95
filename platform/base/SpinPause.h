// What a thread does between two looks at a value another thread is about to change: tells the
// processor it is spinning, so that it yields its pipeline to a sibling and saves power.
#pragma once

namespace afx::platform {

inline void relaxWhileSpinning() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace afx::platform

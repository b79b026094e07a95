// Stretches of code in which a suspended thread is not parked. A thread parked while it holds a
// lock that ResumeThread needs (the kernel handle table's, its own thread object's) would wait
// for a resume that waits for it. A suspension that arrives inside such a stretch is taken when
// the outermost one ends, with the lock let go; the suspender waits for it as for any other.
#pragma once

namespace afx::platform {

class NoParkRegion {
public:
    NoParkRegion() noexcept;
    ~NoParkRegion();
    NoParkRegion(const NoParkRegion&) = delete;
    NoParkRegion& operator=(const NoParkRegion&) = delete;
};

} // namespace afx::platform

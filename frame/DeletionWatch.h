// DeletionWatch: tells a caller that still points to an object whether that object has been
// deleted meanwhile. Views and frames report their own destruction, so a nested change that
// deletes a view (or a failed load that deletes a frame) is seen by the outer operation even
// when a new object has since taken the same address. Watches nest on one thread, innermost
// last; deletions on other threads are not seen.
#pragma once

namespace afx::platform {

// Watches one object's address, for as long as the watch lives (see above).
class DeletionWatch {
public:
    // Starts watching object (null watches nothing: alive() is false).
    explicit DeletionWatch(const void* object);
    ~DeletionWatch();
    DeletionWatch(const DeletionWatch&) = delete;
    DeletionWatch& operator=(const DeletionWatch&) = delete;

    // True while the object was given, is not null and has not been deleted since.
    bool alive() const { return object_ != nullptr && !deleted_; }

    // Called by an object's destructor: marks every watch of that address on this thread.
    static void noteDeleted(const void* object);

private:
    const void* object_;
    bool deleted_ = false;
    DeletionWatch* outer_;
};

} // namespace afx::platform

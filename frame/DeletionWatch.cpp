#include "frame/DeletionWatch.h"

namespace afx::platform {

namespace {
thread_local DeletionWatch* innermost = nullptr;
}

DeletionWatch::DeletionWatch(const void* object) : object_(object), outer_(innermost) {
    innermost = this;
}

DeletionWatch::~DeletionWatch() {
    // Watches live on the stack, so they end in the reverse order of their start.
    innermost = outer_;
}

void DeletionWatch::noteDeleted(const void* object) {
    for (DeletionWatch* watch = innermost; watch != nullptr; watch = watch->outer_)
        if (watch->object_ == object)
            watch->deleted_ = true;
}

} // namespace afx::platform

#include "frame/DeletionWatch.h"

namespace afx::platform {

namespace {
// Initial-exec, so that a watch, which every routed command starts, reaches it with a plain
// load instead of a call into the dynamic loader.
thread_local DeletionWatch* innermost __attribute__((tls_model("initial-exec"))) = nullptr;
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

#include "platform/kernel/FileObject.h"

#include <unistd.h>

namespace afx::platform {

FileObject::~FileObject() {
    if (owned_ && fd_ >= 0)
        ::close(fd_); // also drops the sharing records, which live on this open
}

} // namespace afx::platform

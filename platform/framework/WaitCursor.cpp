// The wait cursor of command targets, over the process's wait-cursor count.
#include "platform/framework/CCmdTarget.h"

#include "platform/user/Cursor.h"

void CCmdTarget::BeginWaitCursor() {
    afx::platform::beginWaitCursor();
}

void CCmdTarget::EndWaitCursor() {
    afx::platform::endWaitCursor();
}

void CCmdTarget::RestoreWaitCursor() {
    // The count is unchanged; the cursor shown follows it again.
    if (afx::platform::waitCursorCount() > 0)
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

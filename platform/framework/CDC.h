// A device context object, as small as the erase-background handlers need: it carries the
// handle it was made for.
#pragma once

#include "platform/framework/CObject.h"

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    explicit CDC(HDC hDC) : m_hDC(hDC) {}

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // A temporary object for a handle, freed at the thread's next idle time; null for null.
    static CDC* PASCAL FromHandle(HDC hDC);
    static void PASCAL DeleteTempMap();
};

// CClientDC: a DC of a window's client area for drawing outside WM_PAINT (GetDC), released
// when the object goes.
#pragma once

#include "platform/framework/CDC.h"

class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};

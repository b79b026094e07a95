// CWindowDC: a DC of a whole window (GetWindowDC), released when the object goes.
#pragma once

#include "platform/framework/CDC.h"

class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};

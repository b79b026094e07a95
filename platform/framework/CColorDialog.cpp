/*
 * Runs the system's colour dialog from the settings the constructor puts in m_cc. The custom
 * colours are one array for the whole process, so changes carry over to the next dialog.
 */
#include "platform/framework/CColorDialog.h"

IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

namespace {
// White until the person changes them, as the system's dialog starts.
COLORREF savedCustom[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                            0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                            0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
} // namespace

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_cc{} {
    m_cc.lStructSize = sizeof m_cc;
    m_cc.lpCustColors = savedCustom;
    m_cc.Flags = dwFlags;
    m_cc.rgbResult = clrInit;
    // Black needs no flag: without CC_RGBINIT the dialog starts on black anyway.
    if (clrInit != 0)
        m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal() {
    m_cc.hwndOwner = PreModal();
    // A failure of the dialog also comes back as IDCANCEL.
    return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}

COLORREF* PASCAL CColorDialog::GetSavedCustomColors() {
    return savedCustom;
}

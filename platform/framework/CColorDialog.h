// CColorDialog: the system's dialog for choosing a colour (ChooseColorA). The custom colours
// are shared by every colour dialog of the program, as the framework keeps them.
#pragma once

#include "platform/framework/CCommonDialog.h"

class CColorDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    // The dialog opens on clrInit when it is not black (or when dwFlags asks CC_RGBINIT).
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);

    // The structure DoModal passes; a program may change it before DoModal.
    CHOOSECOLORA m_cc;

    // IDOK with the chosen colour, IDCANCEL otherwise.
    INT_PTR DoModal() override;
    // The colour chosen (the initial one until a choice).
    COLORREF GetColor() const { return m_cc.rgbResult; }
    // The 16 custom colours every colour dialog of the program shows.
    static COLORREF* PASCAL GetSavedCustomColors();
};

#include "platform/framework/CCmdUI.h"

#include "platform/framework/CCmdTarget.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/CWnd.h"

namespace {

constexpr UINT kSetCheck = 0x00F1; // BM_SETCHECK: the check state of a button control

} // namespace

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu != nullptr) {
        // A pop-up item is enabled like a command item: by its position in its menu.
        m_pMenu->EnableMenuItem(m_nIndex,
                                MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
        // A control that loses its enabling must not keep the keyboard focus.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
            ::SetFocus(::GetParent(m_pOther->m_hWnd));
        m_pOther->EnableWindow(bOn);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu != nullptr) {
        if (m_pSubMenu != nullptr)
            return; // the item that opens a pop-up carries no check mark
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
        ::SendMessageA(m_pOther->m_hWnd, kSetCheck, WPARAM(nCheck), 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn) {
    if (m_pMenu != nullptr && m_pSubMenu == nullptr) {
        if (bOn)
            ::CheckMenuRadioItem(m_pMenu->m_hMenu, m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
        return;
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText) {
    if (lpszText == nullptr)
        return;
    if (m_pMenu != nullptr) {
        if (m_pSubMenu != nullptr)
            return; // a pop-up keeps its caption; only commands are renamed
        HMENU hMenu = m_pMenu->m_hMenu;
        const UINT state = ::GetMenuState(hMenu, m_nIndex, MF_BYPOSITION);
        if (state == UINT(-1))
            return;
        ::ModifyMenuA(hMenu, m_nIndex,
                      MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                      m_nID, lpszText);
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
        ::SetWindowTextA(m_pOther->m_hWnd, lpszText);
    }
}

void CCmdUI::ContinueRouting() {
    m_bContinueRouting = TRUE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    // Separators and pop-ups without a routable first item have nothing to update.
    if (pTarget == nullptr || m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return TRUE;
    // A handler may close the window that is being updated: then nothing is asked further.
    auto* pWnd = dynamic_cast<CWnd*>(pTarget);
    HWND hWnd = pWnd != nullptr ? pWnd->m_hWnd : nullptr;
    m_bEnableChanged = FALSE;
    const BOOL bResult = pTarget->OnCmdMsg(m_nID, int(CN_UPDATE_COMMAND_UI), this, nullptr);
    if (hWnd != nullptr && !::IsWindow(hWnd))
        return bResult;
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        // Only looked up, never run: the handler information asks whether one exists.
        AFX_CMDHANDLERINFO info{};
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return bResult;
}

// CCmdUI: one user-interface item being brought up to date: a menu item, or a control window.
// The frame makes one for each item of a pop-up before it opens (and of its menu bar at idle
// time) and routes it to the command targets' CN_UPDATE_COMMAND_UI handlers
// (ON_UPDATE_COMMAND_UI), which say whether the item is enabled, checked, and what it reads.
#pragma once

#include "platform/base/Types.h"

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    CCmdUI(const CCmdUI&) = delete;
    CCmdUI& operator=(const CCmdUI&) = delete;

    virtual void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked (2, indeterminate, shows as checked on a menu item).
    virtual void SetCheck(int nCheck = 1);
    // A radio bullet instead of a check mark.
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    // Called by a handler that wants the next target on the route to decide as well.
    void ContinueRouting();

    // Offers the item to the target's update handlers. When none takes it and
    // bDisableIfNoHndler is set, the item is enabled exactly when the target (or one it routes
    // to) has a handler for the command itself.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;               // the item's position in m_pMenu
    CMenu* m_pMenu = nullptr;        // the menu holding the item, or null
    CMenu* m_pSubMenu = nullptr;     // the pop-up the item opens, or null for a command
    CMenu* m_pParentMenu = nullptr;  // the menu holding the pop-up m_pMenu, when known
    CWnd* m_pOther = nullptr;        // a control window instead of a menu item
    BOOL m_bEnableChanged = FALSE;   // a handler called Enable
    BOOL m_bContinueRouting = FALSE; // a handler called ContinueRouting
    UINT m_nIndexMax = 0;            // the number of items in m_pMenu
};

// CMenu: a menu object holding a menu handle. Deleting it destroys the menu it holds.
#pragma once

#include "platform/framework/CObject.h"
#include "platform/user/User.h"

class CMenu : public CObject {
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu();
    ~CMenu() override;

    HMENU m_hMenu;
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    // FALSE for a null handle.
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    // A temporary object for a handle, freed at the thread's next idle time; null for null.
    static CMenu* PASCAL FromHandle(HMENU hMenu);
    static void PASCAL DeleteTempMap();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(LPCTSTR lpszResourceName);
    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    CMenu* GetSubMenu(int nPos) const;
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);

    // The names ported code reaches through the compatibility headers' A mappings.
    BOOL LoadMenuA(LPCTSTR lpszResourceName) { return LoadMenu(lpszResourceName); }
    BOOL LoadMenuA(UINT nIDResource) { return LoadMenu(nIDResource); }
    BOOL AppendMenuA(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr) {
        return AppendMenu(nFlags, nIDNewItem, lpszNewItem);
    }
};

/*
 * Ties menu handles to CMenu objects through two maps in the thread's state. The permanent map
 * holds objects that took their handle through Attach, and the temporary map holds wrappers that
 * FromHandle makes for handles not found in either map. Creating and loading a menu end in Attach
 * and destroying one starts with Detach, so the permanent map follows ownership. The item
 * functions pass m_hMenu straight to the system call.
 */
#include "platform/framework/CMenu.h"

#include "platform/framework/ModuleState.h"
#include "platform/framework/ThreadState.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

using afx::platform::threadState;

CMenu::CMenu() : m_hMenu(nullptr) {}

CMenu::~CMenu() {
    DestroyMenu();
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || m_hMenu)
        return FALSE;
    auto& map = threadState().permanentMenus;
    // emplace leaves an existing entry alone, so a handle already attached on this thread is
    // refused and m_hMenu stays null.
    if (!map.emplace(hMenu, this).second)
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    if (h) {
        auto& map = threadState().permanentMenus;
        // A temporary wrapper can hold the same handle as an attached object, so the entry goes
        // only if it names this object.
        if (auto it = map.find(h); it != map.end() && it->second == this)
            map.erase(it);
    }
    m_hMenu = nullptr;
    return h;
}

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu)
        return nullptr;
    auto& state = threadState();
    if (auto it = state.permanentMenus.find(hMenu); it != state.permanentMenus.end())
        return it->second;
    if (auto it = state.temporaryMenus.find(hMenu); it != state.temporaryMenus.end())
        return it->second;
    auto* p = new CMenu;
    p->m_hMenu = hMenu; // not attached: freed at idle time without destroying the menu
    state.temporaryMenus.emplace(hMenu, p);
    return p;
}

void PASCAL CMenu::DeleteTempMap() {
    auto temps = std::move(threadState().temporaryMenus);
    threadState().temporaryMenus.clear();
    for (auto& [h, p] : temps) {
        // With the handle nulled, the destructor's DestroyMenu returns at once and the menu itself
        // lives on.
        p->m_hMenu = nullptr;
        delete p;
    }
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}
BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_MENU);
    return Attach(::LoadMenuA(hInst, lpszResourceName));
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return LoadMenu(MAKEINTRESOURCE(nIDResource));
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    // Detach runs first, so the map entry is gone and m_hMenu is null before the handle is
    // destroyed.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
UINT CMenu::GetMenuItemCount() const {
    return UINT(::GetMenuItemCount(m_hMenu));
}
UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}
CMenu* CMenu::GetSubMenu(int nPos) const {
    // The result may be a temporary wrapper, so it must not be kept past DeleteTempMap.
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return UINT(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    return UINT(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}

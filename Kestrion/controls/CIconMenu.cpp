/*
 * Searches and prunes one class-wide list of menu handles, and takes a menu apart together with
 * its submenus.
 */
#include "CIconMenu.h"

#include <algorithm>

std::vector<CIconMenu::HMENU>& CIconMenu::ownMenuHandles() {
    static std::vector<HMENU> handles;
    return handles;
}

namespace {

void forgetHandle(std::vector<CIconMenu::HMENU>& handles, CIconMenu::HMENU handle) {
    std::erase(handles, handle);
}

} // namespace

bool CIconMenu::DestroyMenu() {
    std::vector<HMENU>& handles = ownMenuHandles();
    forgetHandle(handles, m_hMenu);
    while (!m_SubMenus.empty()) {
        // The handle is read before pop_back, which deletes the submenu and so runs its own
        // DestroyMenu.
        forgetHandle(handles, m_SubMenus.back()->GetSafeHmenu());
        m_SubMenus.pop_back();
    }
    m_MenuItems.clear();
    if (m_pImageList && !m_bSharedImageList) {
        delete m_pImageList;
        m_pImageList = nullptr;
    }
    // Everything above runs even without a handle; a second call finds nothing left and returns
    // false.
    if (!m_hMenu)
        return false;
    m_hMenu = nullptr;
    return true;
}

bool CIconMenu::IsOwnMenuHandle(HMENU handle) {
    const std::vector<HMENU>& handles = ownMenuHandles();
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

bool CIconMenu::IsOwnMenu(const CIconMenu* menu) {
    return menu && IsOwnMenuHandle(menu->GetSafeHmenu());
}

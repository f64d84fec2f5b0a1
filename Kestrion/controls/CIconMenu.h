#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <memory>
#include <vector>

// One owner-drawn item of an icon menu: its text and, when it has one, its own images.
struct CIconMenuData {
    QString text;
    std::unique_ptr<QList<QPixmap>> imageList;
};

// The drop-down menu member of an owner-drawn button. No menu is ever loaded into it, so in this
// program it stays empty all its life: no handle is one of the class's own, and destroying it
// releases nothing. The records are kept so that a menu loaded into it is released in order.
class CIconMenu {
public:
    // A menu's handle: the address of the menu it names; null while no menu is loaded.
    using HMENU = const void*;

    CIconMenu() = default;
    virtual ~CIconMenu() { CIconMenu::DestroyMenu(); }
    CIconMenu(const CIconMenu&) = delete;
    CIconMenu& operator=(const CIconMenu&) = delete;

    // Releases the menu: its handle and its submenus' leave the class-wide list, the submenus,
    // item records and (unless shared) image list are deleted, then the handle is destroyed.
    // False when there was no handle, which for a button's menu is always.
    virtual bool DestroyMenu();

    // Whether a menu handle, or a menu object's handle, is in the class-wide list.
    static bool IsOwnMenuHandle(HMENU handle);
    static bool IsOwnMenu(const CIconMenu* menu);

    HMENU GetSafeHmenu() const { return m_hMenu; }

protected:
    HMENU m_hMenu = nullptr;
    std::vector<std::unique_ptr<CIconMenuData>> m_MenuItems;
    // Submenus made for this menu, owned.
    std::vector<std::unique_ptr<CIconMenu>> m_SubMenus;
    QList<QPixmap>* m_pImageList = nullptr;
    bool m_bSharedImageList = false; // the image list belongs to someone else

    // Every handle of a menu of this class, for the whole run.
    static std::vector<HMENU>& ownMenuHandles();
};

/*
 * Checks which handles CIconMenu counts as its own, and how DestroyMenu takes them back.
 * LoadedMenu registers its own address as a handle, so the lookups succeed until DestroyMenu runs.
 * A menu that was never registered, a button's address and null must all be refused.
 */
#include "CIconMenu.h"
#include "CStateButton.h"

#include <gtest/gtest.h>

namespace {

// A menu with a handle, a submenu, an item with images and a borrowed image list, as a loaded
// menu would hold them.
class LoadedMenu : public CIconMenu {
public:
    // The submenu is built with withSubmenu false, which stops the recursion after one level. Its
    // own constructor registers its handle too.
    explicit LoadedMenu(QList<QPixmap>* borrowed, bool withSubmenu = true) {
        m_hMenu = this;
        ownMenuHandles().push_back(m_hMenu);
        if (withSubmenu) {
            auto sub = std::make_unique<LoadedMenu>(nullptr, false);
            // Read before the move on the next line, which leaves sub empty.
            subHandle = sub->GetSafeHmenu();
            m_SubMenus.push_back(std::move(sub));
        }
        auto item = std::make_unique<CIconMenuData>();
        item->text = "Open";
        item->imageList = std::make_unique<QList<QPixmap>>(1, QPixmap(16, 16));
        m_MenuItems.push_back(std::move(item));
        m_pImageList = borrowed;
        m_bSharedImageList = borrowed != nullptr;
    }
    HMENU subHandle = nullptr;
};

TEST(IconMenu, AButtonsMenuIsNeverOneOfTheClasssOwn) {
    CStateButton button;
    CIconMenu alone;
    for (CIconMenu::HMENU h : {CIconMenu::HMENU{}, static_cast<CIconMenu::HMENU>(&alone),
                               static_cast<CIconMenu::HMENU>(&button)})
        EXPECT_FALSE(CIconMenu::IsOwnMenuHandle(h));
    EXPECT_FALSE(CIconMenu::IsOwnMenu(&alone));
    EXPECT_FALSE(CIconMenu::IsOwnMenu(nullptr));
    EXPECT_FALSE(alone.DestroyMenu());
}

TEST(IconMenu, DestroyingALoadedMenuForgetsItsHandlesAndKeepsABorrowedImageList) {
    QList<QPixmap> borrowed(2);
    LoadedMenu menu(&borrowed);
    // Copied while the menu is still loaded, so that the lookup after DestroyMenu asks for the
    // value that was registered.
    const CIconMenu::HMENU own = menu.GetSafeHmenu();
    ASSERT_TRUE(CIconMenu::IsOwnMenuHandle(own));
    ASSERT_TRUE(CIconMenu::IsOwnMenuHandle(menu.subHandle));
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_FALSE(CIconMenu::IsOwnMenuHandle(own));
    EXPECT_FALSE(CIconMenu::IsOwnMenuHandle(menu.subHandle));
    EXPECT_FALSE(CIconMenu::IsOwnMenu(&menu));
    EXPECT_EQ(borrowed.size(), 2);
    // With its handle already gone, a second call has nothing to destroy and reports false.
    EXPECT_FALSE(menu.DestroyMenu());
}

} // namespace

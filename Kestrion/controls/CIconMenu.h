#pragma once

// The drop-down menu member of an owner-drawn button. No menu is ever loaded into it, so it stays
// empty all its life: no menu is one of the class's own, and destroying it releases nothing.
class CIconMenu {
public:
    using HMENU = const void*;

    CIconMenu() = default;
    virtual ~CIconMenu() { CIconMenu::DestroyMenu(); }
    CIconMenu(const CIconMenu&) = delete;
    CIconMenu& operator=(const CIconMenu&) = delete;

    // Releases the menu; false when there was none, which is always.
    virtual bool DestroyMenu() { return false; }

    // Whether a menu handle, or a menu object, belongs to the class: never, since none is loaded.
    static bool IsOwnMenuHandle(HMENU) { return false; }
    static bool IsOwnMenu(const CIconMenu*) { return false; }
};

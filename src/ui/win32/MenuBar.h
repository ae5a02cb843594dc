#pragma once

#include "resources/Resources.h"

#include <optional>
#include <string_view>
#include <windows.h>

namespace corvane::ui::win32 {

// A dialog's menu bar made from a menu template: one popup per template popup, its items with
// their "&" mnemonics and, after a tab, their shortcut as the template writes it; and an
// accelerator table of the items' shortcuts, which the dialog's message loop translates into the
// items' commands. Owns both; the window it is attached to must let go of the menu (SetMenu
// with nullptr) before it is destroyed. Window thread only.
class MenuBar {
public:
    explicit MenuBar(const res::MenuTemplate& menu);
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    HMENU Menu() const { return menu_; }
    HACCEL Accelerators() const { return accelerators_; } // nullptr when no item has a shortcut

private:
    HMENU menu_ = nullptr;
    HACCEL accelerators_ = nullptr;
};

// The accelerator for a shortcut in the portable form ("Ctrl+R", "Shift+F3", "Delete", "F1"):
// modifiers Ctrl, Shift and Alt before a letter, a digit, F1 to F24 or a named key (Delete,
// Insert, Home, End, PgUp, PgDown, arrows, Space, Tab, Return, Escape, Backspace); nothing for
// a text it cannot read.
std::optional<ACCEL> ParseShortcut(std::u16string_view shortcut, WORD command);

} // namespace corvane::ui::win32

/*
 * Builds a menu bar and its accelerator table in one pass over a menu template, and reads shortcut
 * texts into accelerators. The constructor fills each popup and gathers the shortcuts that
 * ParseShortcut can read; ParseShortcut strips the modifiers from the front and leaves the last
 * part to KeyOf. The item's command number goes to both the menu item and its accelerator.
 */
#include "ui/win32/MenuBar.h"

#include "ui/win32/WideString.h"

#include <array>
#include <string>
#include <vector>

namespace corvane::ui::win32 {
namespace {

struct NamedKey {
    std::u16string_view name;
    WORD key;
};

// Names are in lower case because KeyOf compares them with a lowered text. The size must match the
// number of entries: a spare slot would have an empty name, which an empty shortcut would match.
constexpr std::array<NamedKey, 20> kNamedKeys{{
    {u"delete", VK_DELETE}, {u"del", VK_DELETE},    {u"insert", VK_INSERT}, {u"ins", VK_INSERT},
    {u"home", VK_HOME},     {u"end", VK_END},       {u"pgup", VK_PRIOR},    {u"pageup", VK_PRIOR},
    {u"pgdown", VK_NEXT},   {u"pagedown", VK_NEXT}, {u"left", VK_LEFT},     {u"right", VK_RIGHT},
    {u"up", VK_UP},         {u"down", VK_DOWN},     {u"space", VK_SPACE},   {u"tab", VK_TAB},
    {u"return", VK_RETURN}, {u"enter", VK_RETURN},  {u"escape", VK_ESCAPE}, {u"backspace", VK_BACK},
}};

std::u16string Lower(std::u16string_view text)
{
    std::u16string lower(text);
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return lower;
}

std::optional<WORD> KeyOf(std::u16string_view name)
{
    const std::u16string key = Lower(name);
    if (key.size() == 1 &&
        ((key[0] >= u'a' && key[0] <= u'z') || (key[0] >= u'0' && key[0] <= u'9'))) {
        // Virtual-key codes of letters and digits are their upper-case ASCII codes, so "r" gives
        // 'R'.
        return static_cast<WORD>(key[0] >= u'a' ? key[0] - u'a' + u'A' : key[0]);
    }
    // A lone "f" was taken as a letter above. "F12" gives VK_F1 + 11, while "F0" and "F25" give
    // nothing.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == u'f') {
        int number = 0;
        for (std::size_t i = 1; i < key.size(); ++i) {
            if (key[i] < u'0' || key[i] > u'9') {
                return std::nullopt;
            }
            number = number * 10 + (key[i] - u'0');
        }
        if (number >= 1 && number <= 24) {
            return static_cast<WORD>(VK_F1 + number - 1);
        }
        return std::nullopt;
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == key) {
            return named.key;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ACCEL> ParseShortcut(std::u16string_view shortcut, WORD command)
{
    ACCEL accel{};
    // The key is a virtual-key code, not a character; the modifier flags need this flag too.
    accel.fVirt = FVIRTKEY;
    accel.cmd = command;
    while (true) {
        const std::size_t plus = shortcut.find(u'+');
        // A "+" at the very end is the key itself ("Ctrl++").
        if (plus == std::u16string_view::npos || plus + 1 == shortcut.size()) {
            break;
        }
        // For "Ctrl+Shift+F3" two rounds set FCONTROL and FSHIFT and leave "F3" for KeyOf. Spaces
        // are not trimmed, so "Ctrl +R" gives nothing.
        const std::u16string modifier = Lower(shortcut.substr(0, plus));
        if (modifier == u"ctrl") {
            accel.fVirt |= FCONTROL;
        } else if (modifier == u"shift") {
            accel.fVirt |= FSHIFT;
        } else if (modifier == u"alt") {
            accel.fVirt |= FALT;
        } else {
            return std::nullopt;
        }
        shortcut.remove_prefix(plus + 1);
    }
    const std::optional<WORD> key = KeyOf(shortcut);
    if (!key) {
        return std::nullopt;
    }
    accel.key = *key;
    return accel;
}

MenuBar::MenuBar(const res::MenuTemplate& menu) : menu_(::CreateMenu())
{
    std::vector<ACCEL> accelerators;
    for (const res::PopupTemplate& popup : menu.popups) {
        const HMENU items = ::CreatePopupMenu();
        for (const res::MenuItemTemplate& item : popup.items) {
            std::wstring text = ToWide(item.text);
            if (!item.shortcut.empty()) {
                text += L'\t' + ToWide(item.shortcut);
                // A shortcut that cannot be read still shows in the item's text but gets no
                // accelerator.
                if (const auto accel =
                        ParseShortcut(item.shortcut, static_cast<WORD>(item.command))) {
                    accelerators.push_back(*accel);
                }
            }
            ::AppendMenuW(items, MF_STRING, static_cast<UINT_PTR>(item.command), text.c_str());
        }
        ::AppendMenuW(menu_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(items),
                      ToWide(popup.text).c_str());
    }
    if (!accelerators.empty()) {
        accelerators_ =
            ::CreateAcceleratorTableW(accelerators.data(), static_cast<int>(accelerators.size()));
    }
}

// DestroyMenu takes the attached popups with it, so their handles are not kept.
MenuBar::~MenuBar()
{
    if (accelerators_ != nullptr) {
        ::DestroyAcceleratorTable(accelerators_);
    }
    ::DestroyMenu(menu_);
}

} // namespace corvane::ui::win32

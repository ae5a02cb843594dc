#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's resources as plain data: dialog templates (sizes and positions in dialog units),
// the menu bar, strings and the names of icon images. The window services build windows from
// them; nothing here depends on a window system.
namespace corvane::res {

enum class ControlKind {
    PushButton,
    ListBox,
    StaticText,
    StaticIcon, // shows the icon named by ControlTemplate::iconId
    ComboBox,   // an editable field with a drop-down list
    Edit,       // a one-line edit field
};

// Control styles, combined as bits.
namespace style {
inline constexpr std::uint32_t Hidden = 1u << 0;        // not visible at start
inline constexpr std::uint32_t TabStop = 1u << 1;       // reachable with Tab
inline constexpr std::uint32_t Group = 1u << 2;         // starts a group
inline constexpr std::uint32_t DefaultButton = 1u << 3; // clicked by Enter
inline constexpr std::uint32_t Border = 1u << 4;        // thin border
inline constexpr std::uint32_t VScroll = 1u << 5;       // vertical scroll bar
inline constexpr std::uint32_t AlwaysVScroll = 1u << 6; // ... shown even when not needed
inline constexpr std::uint32_t Notify = 1u << 7;        // list box reports selection changes
inline constexpr std::uint32_t NoIntegralHeight = 1u << 8;
inline constexpr std::uint32_t SunkenEdge = 1u << 9; // sunken client edge
inline constexpr std::uint32_t StaticEdge = 1u << 10;
inline constexpr std::uint32_t AutoHScroll = 1u << 11; // edit scrolls as the user types
inline constexpr std::uint32_t Sort = 1u << 12;        // list keeps its lines sorted
// A combo box whose field cannot be typed in: only an item of its list can be chosen, and
// setting its text chooses the item of that text.
inline constexpr std::uint32_t DropList = 1u << 13;
} // namespace style

// The edges of a resizable dialog that a control keeps its distance to, combined as bits. A
// control anchored to both opposite edges grows with the dialog in that direction; one anchored
// to neither keeps its distance to the left or top edge.
namespace anchor {
inline constexpr std::uint32_t Left = 1u << 0;
inline constexpr std::uint32_t Top = 1u << 1;
inline constexpr std::uint32_t Right = 1u << 2;
inline constexpr std::uint32_t Bottom = 1u << 3;
inline constexpr std::uint32_t All = Left | Top | Right | Bottom;
} // namespace anchor

struct ControlTemplate {
    int id = -1; // -1: a control nobody addresses
    ControlKind kind = ControlKind::StaticText;
    std::u16string text;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::uint32_t styles = 0;
    int iconId = 0; // StaticIcon only
    std::uint32_t anchors = anchor::Left | anchor::Top;
};

struct DialogTemplate {
    int id = 0;
    std::u16string caption;
    std::u16string fontFace;
    int pointSize = 8;
    bool bold = false;
    int cx = 0, cy = 0;                    // client area, dialog units
    std::vector<ControlTemplate> controls; // creation order, which is also the tab order
    // The user may enlarge the dialog (never below its template size), and the controls follow
    // their anchors.
    bool resizable = false;
    // Where a strip the program adds (the window services' bottom strip) stands: 0 along the
    // bottom, below the controls and any notice; otherwise this line, in dialog units from the
    // top of the client area: the controls whose top is at or below it move down by the strip's
    // height, and the strip comes before them in the tab order. For a dialog that is not
    // resizable.
    int stripAt = 0;
};

struct MenuItemTemplate {
    std::u16string text; // "&" marks the mnemonic
    int command = 0;
    // The keys that also send the command, in the portable form "Ctrl+R", "Delete", "F1"; shown
    // beside the item's text. Empty for none.
    std::u16string shortcut = {};
};

struct PopupTemplate {
    std::u16string text;
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate {
    int id = 0;
    std::vector<PopupTemplate> popups;
};

// The template of dialog `id`, or nullptr when there is none. The data lives for the program's
// life. Safe on any thread.
const DialogTemplate* FindDialogTemplate(int id);

// The menu template `id`, or nullptr.
const MenuTemplate* FindMenuTemplate(int id);

// String resource `id`; empty when there is none.
std::u16string LoadResourceString(int id);

// The resource path (Qt resource system) of icon `id`'s image, or an empty string when there is
// none. The image is compiled into the program.
std::string IconResourcePath(int id);

} // namespace corvane::res

#include "ui/win32/DialogTemplateEx.h"

#include <string_view>

namespace corvane::ui::win32 {
namespace {

namespace style = res::style;

// The predefined window classes by their atoms, as a dialog template names them.
constexpr std::uint16_t kButtonAtom = 0x0080;
constexpr std::uint16_t kEditAtom = 0x0081;
constexpr std::uint16_t kStaticAtom = 0x0082;
constexpr std::uint16_t kListBoxAtom = 0x0083;
constexpr std::uint16_t kComboBoxAtom = 0x0085;

std::uint16_t ClassAtom(res::ControlKind kind)
{
    switch (kind) {
    case res::ControlKind::PushButton:
        return kButtonAtom;
    case res::ControlKind::ListBox:
        return kListBoxAtom;
    case res::ControlKind::StaticText:
    case res::ControlKind::StaticIcon:
        return kStaticAtom;
    case res::ControlKind::ComboBox:
        return kComboBoxAtom;
    case res::ControlKind::Edit:
        return kEditAtom;
    }
    return kStaticAtom;
}

class Writer {
public:
    void Word(std::uint16_t value) { words_.push_back(value); }
    void Dword(std::uint32_t value)
    {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    void Short(int value) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
    void Text(std::u16string_view text)
    {
        words_.insert(words_.end(), text.begin(), text.end());
        Word(0);
    }
    void Ordinal(int value)
    {
        Word(0xFFFF);
        Word(static_cast<std::uint16_t>(value));
    }
    void AlignDword()
    {
        if (words_.size() % 2 != 0) {
            Word(0);
        }
    }
    std::vector<std::uint16_t> Take() { return std::move(words_); }

private:
    std::vector<std::uint16_t> words_;
};

} // namespace

DWORD ControlStyle(const res::ControlTemplate& control)
{
    const std::uint32_t s = control.styles;
    DWORD result = WS_CHILD;
    const auto bit = [&](std::uint32_t resourceStyle, DWORD windowStyle) {
        if (s & resourceStyle) {
            result |= windowStyle;
        }
    };
    if (!(s & style::Hidden)) {
        result |= WS_VISIBLE;
    }
    bit(style::TabStop, WS_TABSTOP);
    bit(style::Group, WS_GROUP);
    bit(style::Border, WS_BORDER);
    bit(style::VScroll, WS_VSCROLL);
    switch (control.kind) {
    case res::ControlKind::PushButton:
        result |= (s & style::DefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        break;
    case res::ControlKind::ListBox:
        bit(style::Notify, LBS_NOTIFY);
        bit(style::Sort, LBS_SORT);
        bit(style::AlwaysVScroll, LBS_DISABLENOSCROLL);
        bit(style::NoIntegralHeight, LBS_NOINTEGRALHEIGHT);
        break;
    case res::ControlKind::StaticText:
        result |= SS_LEFT;
        break;
    case res::ControlKind::StaticIcon:
        result |= SS_ICON;
        break;
    case res::ControlKind::ComboBox:
        result |= (s & style::DropList) != 0 ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL;
        break;
    case res::ControlKind::Edit:
        result |= ES_LEFT;
        bit(style::AutoHScroll, ES_AUTOHSCROLL);
        break;
    }
    return result;
}

DWORD ControlExStyle(const res::ControlTemplate& control)
{
    DWORD result = 0;
    if (control.styles & style::SunkenEdge) {
        result |= WS_EX_CLIENTEDGE;
    }
    if (control.styles & style::StaticEdge) {
        result |= WS_EX_STATICEDGE;
    }
    return result;
}

DWORD DialogStyle(const res::DialogTemplate& dialogTemplate)
{
    DWORD result = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | DS_SETFONT;
    if (dialogTemplate.resizable) {
        result |= WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
    } else {
        result |= DS_MODALFRAME;
    }
    return result;
}

DWORD DialogExStyle(const res::DialogTemplate&)
{
    // Tab also reaches the controls of a child window that holds some (the bottom strip).
    return WS_EX_CONTROLPARENT;
}

std::vector<std::uint16_t> BuildDialogTemplate(const res::DialogTemplate& t)
{
    Writer w;
    // DLGTEMPLATEEX
    w.Word(1);      // dlgVer
    w.Word(0xFFFF); // signature: the extended form
    w.Dword(0);     // helpID
    w.Dword(DialogExStyle(t));
    w.Dword(DialogStyle(t));
    w.Word(static_cast<std::uint16_t>(t.controls.size()));
    w.Short(0);
    w.Short(0);
    w.Short(t.cx);
    w.Short(t.cy);
    w.Word(0); // no menu: the program sets one later
    w.Word(0); // the dialog class
    w.Text(t.caption);
    w.Word(static_cast<std::uint16_t>(t.pointSize));
    w.Word(t.bold ? FW_BOLD : FW_NORMAL);
    w.Word(DEFAULT_CHARSET << 8); // italic = 0, charset
    w.Text(t.fontFace);
    for (const res::ControlTemplate& c : t.controls) {
        // DLGITEMTEMPLATEEX, each on a DWORD boundary
        w.AlignDword();
        w.Dword(0); // helpID
        w.Dword(ControlExStyle(c));
        w.Dword(ControlStyle(c));
        w.Short(c.x);
        w.Short(c.y);
        w.Short(c.cx);
        w.Short(c.cy);
        w.Dword(static_cast<std::uint32_t>(c.id));
        w.Ordinal(ClassAtom(c.kind));
        if (c.kind == res::ControlKind::StaticIcon) {
            w.Ordinal(c.iconId);
        } else {
            w.Text(c.text);
        }
        w.Word(0); // no creation data
    }
    return w.Take();
}

} // namespace corvane::ui::win32

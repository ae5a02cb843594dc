#pragma once

#include "resources/Resources.h"

#include <cstdint>
#include <vector>
#include <windows.h>

namespace corvane::ui::win32 {

// The window styles of a control of a template: its class's own (BS_DEFPUSHBUTTON, LBS_NOTIFY,
// SS_ICON, CBS_DROPDOWN ...) and WS_CHILD, WS_VISIBLE, WS_TABSTOP, WS_GROUP, WS_BORDER and
// WS_VSCROLL from its style bits.
DWORD ControlStyle(const res::ControlTemplate& control);
// Its extended styles: WS_EX_CLIENTEDGE for a sunken edge, WS_EX_STATICEDGE for a static one.
DWORD ControlExStyle(const res::ControlTemplate& control);
// The dialog's own styles: a hidden popup with a caption and system menu in the template's font;
// a resizable one also has a sizing border and the minimise and maximise buttons.
DWORD DialogStyle(const res::DialogTemplate& dialogTemplate);
DWORD DialogExStyle(const res::DialogTemplate& dialogTemplate);

// `dialogTemplate` as an in-memory DLGTEMPLATEEX for CreateDialogIndirectParamW: the caption,
// the font (face, point size, bold), the size in dialog units, and one DLGITEMTEMPLATEEX per
// control in the template's order (the tab order) with its class, text (for a static icon the
// ordinal of its icon resource), rectangle, id and styles. The words are DWORD-aligned where the
// format needs it, counted from the start of the vector.
std::vector<std::uint16_t> BuildDialogTemplate(const res::DialogTemplate& dialogTemplate);

} // namespace corvane::ui::win32

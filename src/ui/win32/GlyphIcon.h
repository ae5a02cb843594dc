#pragma once

#include "ui/MediaGlyph.h"

#include <windows.h>

namespace corvane::ui::win32 {

// The glyph as an icon of `sizePixels` square in `colour`, its edges smooth (a 32-bit icon with
// an alpha channel), for a button that shows an image: the same shapes as the Qt player's. The
// caller destroys it (DestroyIcon); nullptr when the system could not make it. Any thread.
HICON MakeGlyphIcon(MediaGlyph glyph, int sizePixels, COLORREF colour);

} // namespace corvane::ui::win32

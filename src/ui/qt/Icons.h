#pragma once

#include "ui/MediaGlyph.h"

#include <QIcon>

class QPalette;

namespace corvane::ui {

// Icon resource `iconId` (for example res::IDR_MAINFRAME, the program's icon); a null icon when
// there is none. Window thread only.
QIcon LoadIcon(int iconId);

// The glyph of a media control, drawn in `palette`'s button text colour (its disabled colour for
// a disabled control), so that it shows on the buttons of any colour scheme, dark and high
// contrast ones included; sharp at every size and scale factor. The icon keeps the colours of the
// palette it was made with: make it again when the palette changes. Window thread only.
QIcon MediaIcon(MediaGlyph glyph, const QPalette& palette);

} // namespace corvane::ui

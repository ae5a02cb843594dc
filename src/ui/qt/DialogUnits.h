#pragma once

#include <QFont>
#include <QRect>
#include <string_view>

namespace corvane::ui {

// The base units of a dialog: the average character width and the character height of its
// template font, in pixels. One horizontal dialog unit is a quarter of the width, one vertical
// unit an eighth of the height.
struct DialogBaseUnits {
    int avgCharWidth = 0;
    int charHeight = 0;
};

// The font a dialog template names: the family (fontconfig maps "Courier New" to the metrically
// equal Liberation Mono), the size in points, bold or normal. Window thread only.
QFont TemplateFont(std::u16string_view face, int pointSize, bool bold);

// The base units of a font, which scale every template's dialog units: the width of the 52
// letters A-Z a-z halved and rounded per pair ((width / 26 + 1) / 2), and the font's ascent +
// descent. Measured from the dialog's own font, a template keeps its proportions (text fits its
// controls) at any font size.
DialogBaseUnits MeasureBaseUnits(const QFont& font);

// Dialog units to pixels, each value rounded to the nearest pixel (half away from zero):
// x * avgCharWidth / 4 and y * charHeight / 8.
int DluToPixelsX(const DialogBaseUnits& units, int dluX);
int DluToPixelsY(const DialogBaseUnits& units, int dluY);
QRect DluToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);

} // namespace corvane::ui

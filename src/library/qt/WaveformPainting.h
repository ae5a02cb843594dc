#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <span>

class QPainter;

namespace corvane::library {

// How the player strip draws a recording's waveform, in the palette's colours.

// Draws `columns` (peaks, 0 to 1, one per pixel column from the left of `area`) mirrored about
// the middle of `area`; a silent column is the middle line alone.
void PaintPeaks(QPainter& painter, const QRect& area, std::span<const float> columns,
                const QColor& colour);

// The sound's colour in `palette`: the text colour blended halfway into the window's, legible
// on the window in the light, dark and high-contrast palettes alike and quieter than the text.
QColor SoundColour(const QPalette& palette);

} // namespace corvane::library

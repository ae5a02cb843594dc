#pragma once

#include <cstdint>
#include <vector>

namespace corvane::ui {

// The glyphs of the player's media controls, the same on every window system.
enum class MediaGlyph { Play, Pause, Stop };

struct GlyphPoint {
    double x = 0;
    double y = 0;
};

// The glyph's shapes, each a convex polygon, in a unit square that stands for the square the
// glyph is drawn in (x to the right, y downwards): a play triangle pointing right, two pause
// bars, a stop square, with a margin of an eighth on each side.
std::vector<std::vector<GlyphPoint>> GlyphShapes(MediaGlyph glyph);

// How much of each pixel of a `size` x `size` image the glyph covers, 0 to 255, row by row from
// the top (each pixel sampled 4 x 4 times, so edges are smooth): for window systems that show the
// glyph as an image in a colour of their own. Empty for a size below 1.
std::vector<std::uint8_t> GlyphCoverage(MediaGlyph glyph, int size);

} // namespace corvane::ui

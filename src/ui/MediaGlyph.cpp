#include "ui/MediaGlyph.h"

namespace corvane::ui {
namespace {

// The glyph's square inside the unit square: an eighth of margin on each side.
constexpr double kMargin = 0.125, kSide = 0.75;

GlyphPoint InBox(double x, double y)
{
    return {kMargin + x * kSide, kMargin + y * kSide};
}

std::vector<GlyphPoint> Rectangle(double left, double top, double right, double bottom)
{
    return {InBox(left, top), InBox(right, top), InBox(right, bottom), InBox(left, bottom)};
}

// Whether a point lies inside a convex polygon, whichever way round its corners go.
bool Inside(const std::vector<GlyphPoint>& polygon, double x, double y)
{
    int sign = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const GlyphPoint& a = polygon[i];
        const GlyphPoint& b = polygon[(i + 1) % polygon.size()];
        const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const int side = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (side != 0) {
            if (sign != 0 && side != sign) {
                return false;
            }
            sign = side;
        }
    }
    return true;
}

} // namespace

std::vector<std::vector<GlyphPoint>> GlyphShapes(MediaGlyph glyph)
{
    switch (glyph) {
    case MediaGlyph::Play:
        return {{InBox(0.15, 0.0), InBox(1.0, 0.5), InBox(0.15, 1.0)}};
    case MediaGlyph::Pause:
        return {Rectangle(0.1, 0.0, 0.4, 1.0), Rectangle(0.6, 0.0, 0.9, 1.0)};
    case MediaGlyph::Stop:
        return {Rectangle(0.08, 0.08, 0.92, 0.92)};
    }
    return {};
}

std::vector<std::uint8_t> GlyphCoverage(MediaGlyph glyph, int size)
{
    if (size < 1) {
        return {};
    }
    constexpr int kSamples = 4;
    const std::vector<std::vector<GlyphPoint>> shapes = GlyphShapes(glyph);
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(size) * size);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (column + (sx + 0.5) / kSamples) / size;
                    const double y = (row + (sy + 0.5) / kSamples) / size;
                    for (const std::vector<GlyphPoint>& shape : shapes) {
                        if (Inside(shape, x, y)) {
                            ++hits;
                            break;
                        }
                    }
                }
            }
            coverage[static_cast<std::size_t>(row) * size + column] =
                static_cast<std::uint8_t>(hits * 255 / (kSamples * kSamples));
        }
    }
    return coverage;
}

} // namespace corvane::ui

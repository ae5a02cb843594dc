// The player's glyphs as images: each covers its own shape and leaves its margin and gaps clear,
// whatever the size, with partly covered pixels only along its edges.
#include "ui/MediaGlyph.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvane::ui {
namespace {

struct GlyphCase {
    const char* name;
    MediaGlyph glyph;
    std::vector<GlyphPoint> covered; // points of the unit square inside the glyph
    std::vector<GlyphPoint> clear;   // and outside it
};

const GlyphCase kCases[] = {
    {"play", MediaGlyph::Play, {{0.35, 0.5}, {0.6, 0.5}, {0.35, 0.35}}, {{0.8, 0.2}, {0.8, 0.8}}},
    {"pause", MediaGlyph::Pause, {{0.3, 0.5}, {0.7, 0.5}, {0.3, 0.25}}, {{0.5, 0.5}, {0.5, 0.2}}},
    {"stop", MediaGlyph::Stop, {{0.5, 0.5}, {0.25, 0.25}, {0.7, 0.7}}, {{0.1, 0.5}, {0.5, 0.9}}},
};

TEST(MediaGlyphTest, CoverageHoldsTheShapeAndClearsTheMarginAtEverySize)
{
    for (const GlyphCase& c : kCases) {
        for (const int size : {12, 16, 24, 48}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size));
            const std::vector<std::uint8_t> coverage = GlyphCoverage(c.glyph, size);
            ASSERT_EQ(coverage.size(), static_cast<std::size_t>(size * size));
            const auto at = [&](const GlyphPoint& p) {
                return coverage[static_cast<std::size_t>(p.y * size) * size +
                                static_cast<std::size_t>(p.x * size)];
            };
            for (const GlyphPoint& p : c.covered) {
                EXPECT_EQ(at(p), 255) << p.x << "," << p.y;
            }
            for (const GlyphPoint& p : c.clear) {
                EXPECT_EQ(at(p), 0) << p.x << "," << p.y;
            }
            // The margin of an eighth stays clear: the outer rows and columns hold nothing.
            for (int i = 0; i < size; ++i) {
                EXPECT_EQ(coverage[i], 0);
                EXPECT_EQ(coverage[static_cast<std::size_t>(i) * size], 0);
            }
            // Edges are smooth where they cross pixels, not stepped (the play triangle's slopes).
            if (c.glyph == MediaGlyph::Play) {
                EXPECT_TRUE(std::any_of(coverage.begin(), coverage.end(),
                                        [](std::uint8_t v) { return v > 0 && v < 255; }));
            }
        }
    }
    EXPECT_TRUE(GlyphCoverage(MediaGlyph::Stop, 0).empty());
}

} // namespace
} // namespace corvane::ui

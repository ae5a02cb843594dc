#pragma once

#include <cstdint>

namespace corvane::ui {

// A control's rectangle in pixels: its left and top edges and its size.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool operator==(const PixelRect&) const = default;
};

// Where a control of a dialog enlarged by `dx` and `dy` pixels beyond its template size goes, by
// its anchors (res::anchor): anchored to both opposite edges it grows in that direction, to the
// right or bottom edge alone it moves with that edge, otherwise it stays. `dx` and `dy` are never
// negative (a dialog is never smaller than its template). The same rule for every window system.
PixelRect Anchored(PixelRect rect, std::uint32_t anchors, int dx, int dy);

} // namespace corvane::ui

#include "ui/AnchorLayout.h"

#include "resources/Resources.h"

namespace corvane::ui {

PixelRect Anchored(PixelRect rect, std::uint32_t anchors, int dx, int dy)
{
    const bool left = (anchors & res::anchor::Left) != 0;
    const bool right = (anchors & res::anchor::Right) != 0;
    const bool top = (anchors & res::anchor::Top) != 0;
    const bool bottom = (anchors & res::anchor::Bottom) != 0;
    if (left && right) {
        rect.width += dx;
    } else if (right) {
        rect.x += dx;
    }
    if (top && bottom) {
        rect.height += dy;
    } else if (bottom) {
        rect.y += dy;
    }
    return rect;
}

} // namespace corvane::ui

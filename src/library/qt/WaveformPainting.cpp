#include "library/qt/WaveformPainting.h"

#include <QPainter>
#include <algorithm>

namespace corvane::library {

QColor SoundColour(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    return QColor((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                  (text.blue() + window.blue()) / 2);
}

void PaintPeaks(QPainter& painter, const QRect& area, std::span<const float> columns,
                const QColor& colour)
{
    painter.setPen(colour);
    const int middle = area.top() + area.height() / 2;
    const int half = area.height() / 2;
    const int count = std::min(static_cast<int>(columns.size()), area.width());
    for (int x = 0; x < count; ++x) {
        const int reach =
            static_cast<int>(std::clamp(columns[static_cast<std::size_t>(x)], 0.0F, 1.0F) * half);
        painter.drawLine(area.left() + x, middle - reach, area.left() + x, middle + reach);
    }
}

} // namespace corvane::library

#include "library/qt/WaveformView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace corvane::library {

WaveformView::WaveformView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Waveform"));
}

void WaveformView::SetProfile(std::shared_ptr<const waveform::PeakProfile> profile)
{
    profile_ = std::move(profile);
    columns_ = profile_ ? profile_->Columns(static_cast<std::size_t>(std::max(width(), 0)))
                        : std::vector<float>();
    update();
}

void WaveformView::SetPosition(std::int64_t positionMs, std::int64_t lengthMs)
{
    if (positionMs == positionMs_ && lengthMs == lengthMs_) {
        return;
    }
    positionMs_ = positionMs;
    lengthMs_ = lengthMs;
    update();
}

void WaveformView::SetMarkers(std::vector<std::uint32_t> times)
{
    markers_ = std::move(times);
    update();
}

QColor WaveformView::SoundColour(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    return QColor((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                  (text.blue() + window.blue()) / 2);
}

void WaveformView::PaintPeaks(QPainter& painter, const QRect& area, std::span<const float> columns,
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

QSize WaveformView::sizeHint() const
{
    return {200, fontMetrics().height() * 2};
}

int WaveformView::XOf(std::int64_t ms) const
{
    if (lengthMs_ <= 0) {
        return 0;
    }
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, lengthMs_) * (width() - 1) / lengthMs_);
}

void WaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintPeaks(painter, rect(), columns_, SoundColour(palette()));
    const int tick = std::max(3, height() / 6);
    painter.setPen(palette().color(QPalette::WindowText));
    for (const std::uint32_t ms : markers_) {
        const int x = XOf(ms);
        painter.drawLine(x, 0, x, tick);
        painter.drawLine(x, height() - 1 - tick, x, height() - 1);
    }
    if (lengthMs_ > 0) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        const int x = XOf(positionMs_);
        painter.drawLine(x, 0, x, height() - 1);
    }
}

void WaveformView::SeekTo(int x)
{
    if (onSeek && lengthMs_ > 0 && width() > 1) {
        onSeek(std::clamp<std::int64_t>(std::int64_t{x} * lengthMs_ / (width() - 1), 0, lengthMs_));
    }
}

void WaveformView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        SeekTo(event->position().toPoint().x());
    }
}

void WaveformView::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) != 0) {
        SeekTo(event->position().toPoint().x());
    }
}

void WaveformView::resizeEvent(QResizeEvent*)
{
    if (profile_) {
        columns_ = profile_->Columns(static_cast<std::size_t>(std::max(width(), 0)));
    }
}

} // namespace corvane::library

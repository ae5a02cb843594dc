#include "library/qt/SeekSlider.h"

#include "library/qt/WaveformPainting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace corvane::library {

SeekSlider::SeekSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void SeekSlider::SetMarks(std::vector<int> values)
{
    if (values != marks_) {
        marks_ = std::move(values);
        update();
    }
}

int SeekSlider::MarkX(int value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    // Where the handle's centre stands at that value.
    return groove.x() + handle.width() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), value,
                                           groove.width() - handle.width(), option.upsideDown);
}

QRect SeekSlider::TrackArea() const
{
    const int from = MarkX(minimum());
    const int to = MarkX(maximum());
    return QRect(from, 0, std::max(to - from + 1, 0), height());
}

void SeekSlider::SetPeaks(std::shared_ptr<const waveform::PeakProfile> profile)
{
    peaks_ = std::move(profile);
    columns_ = peaks_ ? peaks_->Columns(static_cast<std::size_t>(TrackArea().width()))
                      : std::vector<float>();
    update();
}

void SeekSlider::resizeEvent(QResizeEvent* event)
{
    QSlider::resizeEvent(event);
    if (peaks_) {
        columns_ = peaks_->Columns(static_cast<std::size_t>(TrackArea().width()));
    }
}

void SeekSlider::paintEvent(QPaintEvent* event)
{
    if (!columns_.empty()) {
        QPainter behind(this);
        PaintPeaks(behind, TrackArea(), columns_, SoundColour(palette()));
    }
    QSlider::paintEvent(event);
    if (marks_.empty() || maximum() <= minimum()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    const int reach = std::max(3, height() / 4);
    for (const int value : marks_) {
        const int x = MarkX(value);
        painter.drawLine(x, 0, x, reach);
        painter.drawLine(x, height() - 1 - reach, x, height() - 1);
    }
}

void SeekSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        if (!handle.contains(event->position().toPoint())) {
            const QRect groove =
                style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
            // The handle's centre goes under the pointer; the base then starts a drag of it.
            const int span = groove.width() - handle.width();
            const int offset = event->position().toPoint().x() - groove.x() - handle.width() / 2;
            setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), offset, span,
                                                     option.upsideDown));
        }
    }
    QSlider::mousePressEvent(event);
}

} // namespace corvane::library

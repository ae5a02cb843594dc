#include "app/qt/LevelMeterBar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace corvane::app {
namespace {

// Mid-tone colours, each with a contrast of at least 3:1 against the light greys and the dark
// greys that window backgrounds take, as against white and black; on other backgrounds (a
// mid grey) their lightness moves until they stand out again.
constexpr QRgb kGreen = 0x2a9a3a;
constexpr QRgb kAmber = 0xb87a00;
constexpr QRgb kRed = 0xe03a3a;
constexpr double kLeastContrast = 3.0;

// WCAG 2's relative luminance and contrast ratio.
double Luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `colour`'s hue at the lightness nearest its own that stands out from `base` (and, where both
// can be met, from `window`): lighter on a dark base, darker on a light one.
QColor StandingOut(const QColor& colour, const QColor& base, const QColor& window)
{
    const auto enough = [&](const QColor& c, bool both) {
        return Contrast(c, base) >= kLeastContrast &&
               (!both || Contrast(c, window) >= kLeastContrast);
    };
    if (enough(colour, true)) {
        return colour;
    }
    const QColor hsl = colour.toHsl();
    const int step = Luminance(base) < 0.18 ? 4 : -4;
    for (const bool both : {true, false}) {
        for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255;
             lightness += step) {
            // As the screen shows it: 8 bits a channel.
            const QColor tried(
                QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).rgb());
            if (enough(tried, both)) {
                return tried;
            }
        }
    }
    return step > 0 ? QColor(Qt::white) : QColor(Qt::black);
}

double Clamped(double dbfs)
{
    return std::isnan(dbfs) ? LevelMeterBar::kFloorDbfs
                            : std::clamp(dbfs, LevelMeterBar::kFloorDbfs, 0.0);
}

// Where on the bar (0 empty, 1 full) a level lies.
double Fraction(double dbfs)
{
    return (Clamped(dbfs) - LevelMeterBar::kFloorDbfs) / -LevelMeterBar::kFloorDbfs;
}

class MeterAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit MeterAccessible(LevelMeterBar* meter)
        : QAccessibleWidget(meter, QAccessible::ProgressBar)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return Meter()->ValueText();
        }
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return Clamped(Meter()->Level()); }
    void setCurrentValue(const QVariant& value) override { (void)value; } // it only shows
    QVariant maximumValue() const override { return 0.0; }
    QVariant minimumValue() const override { return LevelMeterBar::kFloorDbfs; }
    QVariant minimumStepSize() const override { return 0.1; }

private:
    LevelMeterBar* Meter() const { return static_cast<LevelMeterBar*>(widget()); }
};

QAccessibleInterface* MeterAccessibleFactory(const QString& className, QObject* object)
{
    (void)className;
    if (auto* meter = qobject_cast<LevelMeterBar*>(object)) {
        return new MeterAccessible(meter);
    }
    return nullptr;
}

} // namespace

LevelMeterBar::LevelMeterBar(QWidget* parent) : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&MeterAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFocusPolicy(Qt::NoFocus);
    // It paints every pixel it covers (the window's background around the bar and the text), so
    // that its updates, ten a second while recording, do not repaint the window behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LevelMeterBar::SetLevel(double dbfs)
{
    dbfs_ = dbfs;
    QString text = TextOf(paused_, dbfs_);
    if (text == valueText_) {
        return;
    }
    valueText_ = std::move(text);
    // Without a waveform the bar shows the level too.
    update(waveform_.empty() ? rect() : TextArea());
    QAccessibleValueChangeEvent event(this, Clamped(dbfs_));
    QAccessible::updateAccessibility(&event);
}

void LevelMeterBar::SetPaused(bool paused)
{
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    valueText_ = TextOf(paused_, dbfs_);
    update();
    QAccessibleValueChangeEvent event(this, Clamped(dbfs_));
    QAccessible::updateAccessibility(&event);
}

QString LevelMeterBar::TextOf(bool paused, double dbfs)
{
    if (paused) {
        return QStringLiteral("Paused");
    }
    if (!std::isfinite(dbfs)) {
        return QStringLiteral("silence");
    }
    return QString::number(dbfs, 'f', 1) + QStringLiteral(" dBFS");
}

QColor LevelMeterBar::ZoneColour(double dbfs) const
{
    return ZoneColour(dbfs, palette());
}

QColor LevelMeterBar::ZoneColour(double dbfs, const QPalette& palette)
{
    const QColor hue(dbfs > kRedDbfs ? kRed : dbfs > kAmberDbfs ? kAmber : kGreen);
    return StandingOut(hue, palette.color(QPalette::Base), palette.color(QPalette::Window));
}

QSize LevelMeterBar::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("-60.0 dBFS")) * 3,
            fontMetrics().height()};
}

void LevelMeterBar::SetWaveform(std::vector<float> peaks)
{
    if (peaks == waveform_) {
        return;
    }
    // The bar changes between the level and the waveform as whole, or the waveform scrolls.
    update(waveform_.empty() != peaks.empty() ? rect() : BarArea());
    waveform_ = std::move(peaks);
}

int LevelMeterBar::TextWidth() const
{
    if (textWidth_ < 0) {
        textWidth_ = fontMetrics().horizontalAdvance(QStringLiteral(" -60.0 dBFS"));
    }
    return textWidth_;
}

QRect LevelMeterBar::BarArea() const
{
    return rect().adjusted(0, 1, -TextWidth(), -1);
}

QRect LevelMeterBar::TextArea() const
{
    return rect().adjusted(BarArea().width(), 0, 0, 0);
}

void LevelMeterBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        textWidth_ = -1;
        laidOut_.clear();
    }
    QWidget::changeEvent(event);
}

int LevelMeterBar::WaveformColumns() const
{
    return std::max(BarArea().width() - 2, 0);
}

void LevelMeterBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect bar = BarArea();
    const QRect text = TextArea();
    for (const QRect& part : event->region()) {
        painter.fillRect(part, palette().brush(backgroundRole()));
    }

    if (event->rect().intersects(bar)) {
        painter.fillRect(bar, palette().color(QPalette::Base));
        const QRect inside = bar.adjusted(1, 1, -1, -1);
        // The zones up to the level, each in its own colour (worked out once for the paint).
        const double bounds[] = {kFloorDbfs, kAmberDbfs, kRedDbfs, 0.0};
        const QColor zones[] = {ZoneColour(kAmberDbfs), ZoneColour(kRedDbfs), ZoneColour(0.0)};
        const double level = Clamped(dbfs_);
        // The waveform's columns, gathered by zone: three fills, whatever the width.
        std::array<std::vector<QRect>, 3> columnsOf;
        const int columns = std::min(static_cast<int>(waveform_.size()), inside.width());
        const int middle = inside.top() + inside.height() / 2;
        for (int i = 0; i < columns; ++i) {
            const float peak = waveform_[waveform_.size() - 1 - static_cast<std::size_t>(i)];
            if (peak <= 0.0F) {
                continue;
            }
            const double dbfs = 20 * std::log10(static_cast<double>(peak));
            if (dbfs <= kFloorDbfs) {
                continue;
            }
            const int half =
                static_cast<int>(std::lround(Fraction(dbfs) * inside.height() / 2.0));
            const std::size_t zone = dbfs > kRedDbfs ? 2 : dbfs > kAmberDbfs ? 1 : 0;
            // From middle - half to middle + half - 1 (one pixel at least), inclusive.
            columnsOf[zone].emplace_back(inside.right() - i, middle - half, 1,
                                         half + std::max(half - 1, 0) + 1);
        }
        painter.setPen(Qt::NoPen);
        for (std::size_t zone = 0; zone < columnsOf.size(); ++zone) {
            if (!columnsOf[zone].empty()) {
                painter.setBrush(zones[zone]);
                painter.drawRects(columnsOf[zone].data(), static_cast<int>(columnsOf[zone].size()));
            }
        }
        for (int zone = 0; waveform_.empty() && zone < 3 && level > bounds[zone]; ++zone) {
            const auto left =
                static_cast<int>(std::lround(Fraction(bounds[zone]) * inside.width()));
            const auto right = static_cast<int>(
                std::lround(Fraction(std::min(level, bounds[zone + 1])) * inside.width()));
            painter.fillRect(
                QRect(inside.left() + left, inside.top(), right - left, inside.height()),
                zones[zone]);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
    }

    if (event->rect().intersects(text)) {
        const QString& value = valueText_;
        const QFontMetricsF metrics(font());
        auto found = laidOut_.find(value);
        if (found == laidOut_.end()) {
            LaidOutText laid{QStaticText(value), metrics.horizontalAdvance(value)};
            laid.text.setTextFormat(Qt::PlainText);
            laid.text.prepare(QTransform(), font());
            found = laidOut_.insert(value, laid);
        }
        // Where drawText puts it, aligned right and centred: the same pixels.
        const QPointF at(text.right() + 1 - found->width,
                         text.top() + (text.height() - metrics.height()) / 2.0);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawStaticText(at, found->text);
    }
}

} // namespace corvane::app

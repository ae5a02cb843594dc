#include "Legibility.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>

namespace corvane::test {
namespace {

double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Channel(c.red()) + 0.7152 * Channel(c.green()) + 0.0722 * Channel(c.blue());
}

QPalette Scheme(QColor window, QColor text, QColor base, QColor button, QColor highlight,
                QColor highlighted, QColor disabled)
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, highlighted);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    return p;
}

} // namespace

std::vector<NamedPalette> DesktopPalettes()
{
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    std::vector<NamedPalette> palettes{{QStringLiteral("light"), fusion->standardPalette()}};
    delete fusion;
    palettes.push_back(
        {QStringLiteral("dark"),
         Scheme(QColor(53, 53, 53), QColor(240, 240, 240), QColor(35, 35, 35), QColor(53, 53, 53),
                QColor(42, 130, 218), Qt::white, QColor(127, 127, 127))});
    palettes.push_back({QStringLiteral("high contrast"),
                        Scheme(Qt::black, Qt::white, Qt::black, Qt::black, QColor(255, 255, 0),
                               Qt::black, QColor(0, 255, 0))});
    return palettes;
}

void UsePalette(const QPalette& palette)
{
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    QApplication::setPalette(palette);
    // The widgets learn of the new palette from posted events.
    QCoreApplication::sendPostedEvents();
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Below this ratio a pixel is a shade of the background (a gradient, a bevel), not ink.
constexpr double kShade = 1.25;

InkMeasure MeasureInk(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xFF000000u];
        }
    }
    InkMeasure m;
    if (counts.empty()) {
        return m;
    }
    const auto mode =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    m.background = QColor::fromRgb(mode->first);
    for (const auto& [rgb, count] : counts) {
        const double ratio = ContrastRatio(QColor::fromRgb(rgb), m.background);
        if (ratio < kShade) {
            continue;
        }
        m.inkPixels += count;
        m.strongest = std::max(m.strongest, ratio);
        if (ratio >= 3.0) {
            m.legible += count;
        }
    }
    return m;
}

InkMeasure MeasureChildInk(const QImage& windowShot, const QWidget* window, const QWidget* child,
                           int inset)
{
    const QRect logical(child->mapTo(window, QPoint(0, 0)), child->size());
    const qreal dpr = windowShot.devicePixelRatio();
    const QRect device(QPoint(qRound(logical.left() * dpr), qRound(logical.top() * dpr)),
                       QSize(qRound(logical.width() * dpr), qRound(logical.height() * dpr)));
    const int d = qRound(inset * dpr);
    return MeasureInk(windowShot, device.adjusted(d, d, -d, -d));
}

QString InkMeasure::Describe() const
{
    return QStringLiteral("background %1, strongest ink %2:1, %3 of %4 ink pixels at 3:1")
        .arg(background.name())
        .arg(strongest, 0, 'f', 2)
        .arg(legible)
        .arg(inkPixels);
}

} // namespace corvane::test

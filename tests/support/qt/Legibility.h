#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace corvane::test {

// Colour schemes a desktop may run the program in, each on the Fusion style.
struct NamedPalette {
    QString name;
    QPalette palette;
};
std::vector<NamedPalette> DesktopPalettes(); // light, dark, high contrast

// Makes Fusion the application's style and `palette` its palette, which every widget has when
// this returns.
void UsePalette(const QPalette& palette);

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (equal) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// What the pixels of an area of a screenshot show: the background is the area's most frequent
// colour; ink is every pixel that differs from it by a ratio of 1.25 or more (less is a shade of
// the background: a gradient, a bevel). `strongest` is the highest contrast ratio of
// an ink pixel against the background, `legible` the number of ink pixels at 3:1 or more.
struct InkMeasure {
    QColor background;
    double strongest = 1.0;
    int inkPixels = 0;
    int legible = 0;
    // The glyph or text is legible: it is there (a few pixels at least) and a fair part of it
    // (a quarter; the rest is the anti-aliased edge) stands out at 3:1 or more.
    bool Legible() const { return legible >= 4 && legible * 4 >= inkPixels; }
    QString Describe() const;
};
InkMeasure MeasureInk(const QImage& image, const QRect& area);

// MeasureInk over `child`'s rectangle (inset by `inset` pixels, to leave its frame out) in a
// screenshot of `window` taken with QWidget::grab.
InkMeasure MeasureChildInk(const QImage& windowShot, const QWidget* window, const QWidget* child,
                           int inset = 3);

} // namespace corvane::test

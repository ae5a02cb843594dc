#include "ui/qt/DialogUnits.h"

#include "ui/qt/QtText.h"

#include <QFontMetrics>
#include <QString>

namespace corvane::ui {
namespace {

// a * b / c rounded half away from zero: every position and size lands on its nearest pixel,
// and a negative offset mirrors its positive one.
int MulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

} // namespace

QFont TemplateFont(std::u16string_view face, int pointSize, bool bold)
{
    QFont font(qt::ToQString(face));
    font.setPointSize(pointSize);
    font.setBold(bold);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

DialogBaseUnits MeasureBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogBaseUnits{(width / 26 + 1) / 2, metrics.ascent() + metrics.descent()};
}

int DluToPixelsX(const DialogBaseUnits& units, int dluX)
{
    return MulDiv(dluX, units.avgCharWidth, 4);
}

int DluToPixelsY(const DialogBaseUnits& units, int dluY)
{
    return MulDiv(dluY, units.charHeight, 8);
}

QRect DluToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy)
{
    return QRect(DluToPixelsX(units, x), DluToPixelsY(units, y), DluToPixelsX(units, cx),
                 DluToPixelsY(units, cy));
}

} // namespace corvane::ui

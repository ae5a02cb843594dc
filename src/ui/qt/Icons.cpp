#include "ui/qt/Icons.h"

#include "resources/Resources.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygonF>
#include <QString>
#include <algorithm>

namespace corvane::ui {
namespace {

// Paints the glyph at whatever size and device pixel ratio the icon is asked for.
class MediaIconEngine final : public QIconEngine {
public:
    MediaIconEngine(MediaGlyph glyph, QColor normal, QColor disabled)
        : glyph_(glyph), normal_(normal), disabled_(disabled)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The glyph's unit square is the square in the middle of the rectangle.
        const qreal side = std::min(rect.width(), rect.height());
        const qreal left = rect.center().x() + 0.5 - side / 2;
        const qreal top = rect.center().y() + 0.5 - side / 2;
        QPainterPath path;
        for (const std::vector<GlyphPoint>& shape : GlyphShapes(glyph_)) {
            QPolygonF polygon;
            for (const GlyphPoint& point : shape) {
                polygon << QPointF(left + point.x * side, top + point.y * side);
            }
            path.addPolygon(polygon);
            path.closeSubpath();
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, mode == QIcon::Disabled ? disabled_ : normal_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new MediaIconEngine(*this); }

private:
    MediaGlyph glyph_;
    QColor normal_;
    QColor disabled_;
};

} // namespace

QIcon LoadIcon(int iconId)
{
    const std::string path = res::IconResourcePath(iconId);
    return path.empty() ? QIcon() : QIcon(QString::fromStdString(path));
}

QIcon MediaIcon(MediaGlyph glyph, const QPalette& palette)
{
    return QIcon(new MediaIconEngine(glyph, palette.color(QPalette::Active, QPalette::ButtonText),
                                     palette.color(QPalette::Disabled, QPalette::ButtonText)));
}

} // namespace corvane::ui

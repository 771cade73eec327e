#include "ui/main/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace karolix::Artwork {

namespace {

// A side view of a saloon car inside the given rectangle.
void drawCar(QPainter& p, const QRectF& r, const QColor& body)
{
    const qreal w = r.width();
    const qreal h = r.height();
    auto at = [&](qreal fx, qreal fy) { return QPointF(r.left() + fx * w, r.top() + fy * h); };
    QPainterPath path;
    path.moveTo(at(0.02, 0.78));
    path.lineTo(at(0.02, 0.52));
    path.lineTo(at(0.22, 0.45));
    path.lineTo(at(0.34, 0.12));
    path.lineTo(at(0.70, 0.12));
    path.lineTo(at(0.82, 0.45));
    path.lineTo(at(0.98, 0.52));
    path.lineTo(at(0.98, 0.78));
    path.closeSubpath();
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(body);
    p.drawPath(path);
    p.setBrush(QColor(200, 230, 250));
    p.drawPolygon(QPolygonF({at(0.37, 0.18), at(0.50, 0.18), at(0.50, 0.44), at(0.27, 0.44)}));
    p.drawPolygon(QPolygonF({at(0.53, 0.18), at(0.67, 0.18), at(0.77, 0.44), at(0.53, 0.44)}));
    p.setBrush(QColor(40, 40, 40));
    const qreal wheel = h * 0.34;
    for (qreal fx : {0.22, 0.78})
        p.drawEllipse(at(fx, 0.80), wheel / 2, wheel / 2);
    p.setBrush(QColor(180, 180, 180));
    for (qreal fx : {0.22, 0.78})
        p.drawEllipse(at(fx, 0.80), wheel / 5, wheel / 5);
}

QIcon glyph(const std::function<void(QPainter&)>& draw)
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

} // namespace

QPixmap productPicture()
{
    QPixmap pm(308, 222);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 222);
    sky.setColorAt(0, QColor(250, 232, 174).lighter(105));
    sky.setColorAt(1, QColor(174, 232, 250));
    p.fillRect(pm.rect(), sky);
    p.fillRect(QRect(0, 150, 308, 72), QColor(90, 90, 100));
    p.setPen(QPen(Qt::white, 3, Qt::DashLine));
    p.drawLine(0, 190, 308, 190);
    drawCar(p, QRectF(120, 80, 170, 90), QColor(30, 80, 200));
    // Seventeen little cells: the VIN that the program reads.
    p.setPen(QPen(QColor(40, 206, 215), 1));
    for (int k = 0; k < 17; ++k) {
        p.setBrush(k % 2 ? Qt::white : QColor(230, 240, 255));
        p.drawRect(QRectF(10 + k * 17, 200, 15, 16));
    }
    return pm;
}

QIcon searchGlyph()
{
    return glyph([](QPainter& p) {
        p.setPen(QPen(QColor(0, 0, 160), 4));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QRectF(4, 4, 22, 22));
        p.setPen(QPen(QColor(90, 60, 20), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24, 24), QPointF(36, 36));
    });
}

QIcon markingGlyph()
{
    return glyph([](QPainter& p) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(3, 10, 34, 20));
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 7, QFont::Bold));
        p.drawText(QRectF(3, 10, 34, 20), Qt::AlignCenter, QStringLiteral("VIN"));
    });
}

QIcon inputGlyph()
{
    return glyph([](QPainter& p) {
        p.setPen(QPen(QColor(0, 0, 160), 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 4, 26, 32));
        for (int y = 11; y <= 29; y += 6)
            p.drawLine(QPointF(10, y), QPointF(28, y));
    });
}

} // namespace karolix::Artwork

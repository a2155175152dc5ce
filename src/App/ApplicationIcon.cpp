/*
 * Draws the application icon in code on a 256-unit grid scaled to the side that is asked for: a
 * rounded square with a diagonal blue-to-violet gradient and a white play triangle, whose wide
 * round pen softens its corners. icon() puts pictures at seven sizes into one QIcon.
 */
#include "ApplicationIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

// The drawing's own grid, as in Quillstem.svg.
constexpr qreal grid = 256;

} // namespace

namespace ApplicationIcon {

QImage image(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by side/256 keeps every coordinate below in grid units; for side 32 the factor is
    // 0.125, so the 224-unit plate becomes 28 pixels.
    painter.scale(side / grid, side / grid);

    QLinearGradient plate(QPointF(16, 16), QPointF(240, 240));
    plate.setColorAt(0, QColor(0x3D, 0x7B, 0xF7));
    plate.setColorAt(1, QColor(0x7B, 0x4B, 0xE8));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(16, 16, 224, 224), 52, 52);
    painter.fillPath(rounded, plate);

    QPainterPath play;
    play.moveTo(104, 80);
    play.lineTo(180, 128);
    play.lineTo(104, 176);
    play.closeSubpath();
    painter.setPen(QPen(Qt::white, 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(play);
    return picture;
}

QIcon icon()
{
    QIcon drawn;
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
        drawn.addPixmap(QPixmap::fromImage(image(side)));
    return drawn;
}

} // namespace ApplicationIcon

/*
 * Supplies the walkthrough's two accent colours, the gradient between them and small helpers for
 * fading and blending colours. paintGradientSymbol draws the symbol into an offscreen image and
 * replaces its colour with the gradient. It then hands that image to the caller's painter.
 */
#include "OnboardingPalette.h"

#include "App/SymbolImages.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

QColor fromComponents(qreal red, qreal green, qreal blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

} // namespace

namespace OnboardingPalette {

QColor accent()
{
    static const QColor color = fromComponents(0.08, 0.78, 0.91);
    return color;
}

QColor deepAccent()
{
    static const QColor color = fromComponents(0.03, 0.52, 0.72);
    return color;
}

QLinearGradient gradient(const QRectF &rect)
{
    QLinearGradient result(rect.topLeft(), rect.bottomRight());
    result.setColorAt(0, accent());
    result.setColorAt(1, deepAccent());
    return result;
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Scales the alpha the colour already has rather than replacing it: alpha 0.5 with opacity 0.4
    // ends at 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor mix(const QColor &from, const QColor &to, qreal amount)
{
    const auto blend = [amount](float a, float b) {
        // Linear in each component: red going from 0.2 to 0.6 at amount 0.25 gives 0.3; amount is
        // not clamped here.
        return a + (b - a) * float(amount);
    };
    return QColor::fromRgbF(blend(from.redF(), to.redF()),
                            blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()),
                            blend(from.alphaF(), to.alphaF()));
}

void paintGradientSymbol(QPainter &painter, const QRectF &rect, const QString &symbolName)
{
    if (rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The image is sized in device pixels so the symbol stays sharp: a 20 by 20 rect at ratio 2
    // gives a 40 by 40 image.
    QImage image(QSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const QRectF local(QPointF(0, 0), rect.size());
    {
        QPainter mask(&image);
        SymbolImages::paint(mask, local, symbolName, Qt::white);
        // SourceIn keeps the gradient only where the white symbol left alpha, so the symbol takes
        // the gradient's colours.
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        mask.fillRect(local, gradient(local));
    }
    painter.drawImage(rect, image);
}

} // namespace OnboardingPalette

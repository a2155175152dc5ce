#include "OnboardingBackdrop.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace {

// A filled circle under a Gaussian blur of `blur`: the colour holds near the middle and fades
// out over about the blur's reach on either side of the edge.
void paintGlow(QPainter &painter, QPointF center, qreal diameter, qreal blur, const QColor &color)
{
    const qreal radius = diameter / 2;
    const qreal reach = radius + blur;
    QRadialGradient glow(center, reach);
    const qreal edge = radius / reach;
    QColor clear = color;
    clear.setAlpha(0);
    glow.setColorAt(0, color);
    glow.setColorAt(std::max(0.0, edge - blur / reach), color);
    glow.setColorAt(edge, Palette::withOpacity(color, 0.5));
    glow.setColorAt(1, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(center, reach, reach);
}

} // namespace

OnboardingBackdrop::OnboardingBackdrop(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingBackdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It covers every pixel with an opaque background: nothing under it needs drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void OnboardingBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // At the density of what it is drawn on: a picture of the window is often denser.
    const Look look = currentLook(painter.device()->devicePixelRatioF());
    if (m_picture.isNull() || look != m_look) {
        m_picture = picture(look);
        m_look = look;
        ++m_drawCount;
    }
    painter.drawPixmap(0, 0, m_picture);
}

OnboardingBackdrop::Look OnboardingBackdrop::currentLook(qreal ratio) const
{
    return {size(),
            ratio,
            Palette::configurationEditorBackground().resolved(palette()),
            Palette::withOpacity(Palette::onboardingAccent(), 0.10),
            Palette::withOpacity(Palette::accentColor(palette()), 0.07)};
}

QPixmap OnboardingBackdrop::picture(const Look &look) const
{
    const QSize pixels(int(std::ceil(look.size.width() * look.ratio)),
                       int(std::ceil(look.size.height() * look.ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(look.ratio);
    image.fill(look.background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(look.size));
    const QPointF center = area.center();
    paintGlow(painter, center + QPointF(330, -250), 420, 80, look.topGlow);
    paintGlow(painter, center + QPointF(-360, 280), 330, 90, look.bottomGlow);
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

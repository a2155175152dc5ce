#include "OnboardingBackdrop.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"

#include <QPainter>
#include <QRadialGradient>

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
}

void OnboardingBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Palette::configurationEditorBackground().resolved(palette()));
    const QPointF center = QRectF(rect()).center();
    paintGlow(painter,
              center + QPointF(330, -250),
              420,
              80,
              Palette::withOpacity(Palette::onboardingAccent(), 0.10));
    paintGlow(painter,
              center + QPointF(-360, 280),
              330,
              90,
              Palette::withOpacity(Palette::accentColor(palette()), 0.07));
}

#include "QuillstemIconRippleField.h"

#include "Look/Palette.h"
#include "ViewModels/Onboarding/RippleRing.h"
#include "Views/Onboarding/OnboardingAnimationClock.h"

#include <QPainter>

#include <cmath>

QuillstemIconRippleField::QuillstemIconRippleField(qreal iconSize,
                                                   bool reduceMotion,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_iconSize(iconSize)
    , m_clock(new OnboardingAnimationClock(
              this, 60, OnboardingAnimationClock::Start::atCreation, reduceMotion))
{
    setObjectName(QStringLiteral("onboardingRippleField"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    const int side = int(std::ceil(fieldSide()));
    setFixedSize(side, side);
}

qreal QuillstemIconRippleField::fieldSide() const
{
    return RippleRing::fieldFactor * m_iconSize;
}

QSize QuillstemIconRippleField::sizeHint() const
{
    const int side = int(std::ceil(fieldSide()));
    return {side, side};
}

void QuillstemIconRippleField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center(width() / 2.0, height() / 2.0);
    if (m_clock->reducesMotion()) {
        const qreal diameter = RippleRing::stillDiameter(m_iconSize);
        // The whole drawing is scaled, the stroke included.
        painter.setPen(QPen(
                Palette::withOpacity(Palette::onboardingAccent(), RippleRing::stillStrokeOpacity),
                RippleRing::strokeWidth * RippleRing::stillScale));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(center, diameter / 2, diameter / 2);
        return;
    }
    const QPen pen(Palette::withOpacity(Palette::onboardingAccent(), RippleRing::strokeOpacity),
                   RippleRing::strokeWidth);
    for (const RippleRing &ring : RippleRing::at(m_clock->elapsedSeconds(), m_iconSize)) {
        painter.setOpacity(ring.layerOpacity);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(center, ring.diameter / 2, ring.diameter / 2);
    }
}

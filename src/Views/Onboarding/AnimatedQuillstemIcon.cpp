#include "AnimatedQuillstemIcon.h"

#include "Look/Palette.h"
#include "ViewModels/Onboarding/OnboardingMotion.h"
#include "Views/Onboarding/OnboardingAnimationClock.h"
#include "Views/Onboarding/OnboardingShadowEffect.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "Views/Onboarding/QuillstemIconRippleField.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/KitStyle.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

#include <cmath>

namespace {

// The frosted plate with the application's icon on it; the play symbol in the accent gradient
// when the application reports no icon.
class IconPlate final : public QWidget
{
public:
    IconPlate(qreal size, QWidget *parent)
        : QWidget(parent)
        , m_size(size)
    {
        setObjectName(QStringLiteral("onboardingIconPlate"));
        const int side = int(std::ceil(size));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF plate(0, 0, m_size, m_size);
        painter.fillPath(ContinuousShape::continuousRoundedRect(
                                 plate, AnimatedQuillstemIcon::plateCornerRadius(m_size)),
                         OnboardingStyle::materialColor(palette()));
        const qreal side = AnimatedQuillstemIcon::imageSide(m_size);
        const QRectF image(plate.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) {
            const qreal ratio = devicePixelRatioF();
            const int pixels = int(std::ceil(side * ratio));
            painter.drawPixmap(image, icon.pixmap(QSize(pixels, pixels)), QRectF());
            return;
        }
        OnboardingStyle::paintGradientSymbol(
                painter,
                image.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2),
                QStringLiteral("play.fill"));
    }

private:
    qreal m_size;
};

} // namespace

AnimatedQuillstemIcon::AnimatedQuillstemIcon(qreal size, bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_field(new QuillstemIconRippleField(size, reduceMotion, this))
    , m_plate(new IconPlate(size, this))
    , m_clock(new OnboardingAnimationClock(this,
                                           OnboardingAnimationClock::keepsTimeOnly,
                                           OnboardingAnimationClock::Start::atFirstShow,
                                           reduceMotion))
{
    setObjectName(QStringLiteral("animatedQuillstemIcon"));
    setAccessibleName(QString());
    setFixedSize(m_field->size());
    OnboardingShadowEffect::attach(
            m_plate, QColor(0, 0, 0, 41), shadowRadius, QPointF(0, shadowOffset));
    // The plate floats on the rings' frames: one timer, one repaint a frame.
    connect(m_field->clock(),
            &OnboardingAnimationClock::ticked,
            this,
            &AnimatedQuillstemIcon::placePlate);
    placePlate();
}

qreal AnimatedQuillstemIcon::plateOffset() const
{
    return OnboardingMotion::floatOffset(m_clock->elapsedSeconds(), m_clock->reducesMotion());
}

void AnimatedQuillstemIcon::placePlate()
{
    const qreal left = (width() - m_size) / 2;
    const qreal top = (height() - m_size) / 2 + plateOffset();
    m_plate->move(qRound(left), qRound(top));
}

/*
 * Builds the welcome page's floating icon from two children: the ripple field, which sets the
 * widget's size and whose clock supplies the frames, and a Plate widget that holds the frosted
 * plate and its shadow as one cached image. Each tick of the field's clock calls placePlate, which
 * only moves the Plate. The height it moves to comes from a second clock that never ticks and only
 * counts seconds from first show. The Plate redraws and reshadows its image only when the palette,
 * style, window icon or pixel density changes, so a frame costs one move and one image draw.
 */
#include "AnimatedQuillstemIcon.h"

#include "Look/Palette.h"
#include "ViewModels/Onboarding/OnboardingMotion.h"
#include "Views/Onboarding/OnboardingAnimationClock.h"
#include "Views/Onboarding/OnboardingShadow.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "Views/Onboarding/QuillstemIconRippleField.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/KitStyle.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPainter>

#include <cmath>

// The frosted plate with the application's icon on it (the play symbol in the accent gradient
// when the application reports no icon), with its shadow. It floats, so it is drawn and its
// shadow blurred once per look and kept; each frame only puts the picture back. The widget
// reaches past the plate as far as the shadow does.
class AnimatedQuillstemIcon::Plate final : public QWidget
{
public:
    Plate(qreal size, QWidget *parent)
        : QWidget(parent)
        , m_size(size)
        , m_shadow(QColor(0, 0, 0, 41),
                   AnimatedQuillstemIcon::shadowRadius,
                   QPointF(0, AnimatedQuillstemIcon::shadowOffset))
    {
        setObjectName(QStringLiteral("onboardingIconPlate"));
        // The plate is a whole number of points: a size of 62.5 gives a 63-point square, which is
        // then grown by the shadow's reach so the blur is not clipped.
        const int side = int(std::ceil(size));
        m_area = m_shadow.reach(QRectF(0, 0, side, side)).toAlignedRect();
        setFixedSize(m_area.size());
    }

    // Where the plate stands in the widget.
    QPoint plateOrigin() const { return -m_area.topLeft(); }
    int blurCount() const { return m_shadow.blurCount(); }

protected:
    // Each of these changes what the plate looks like: the palette changes its material colour and
    // the window icon changes the image on it. Dropping the cached picture makes the next paint
    // draw and shadow it anew.
    void changeEvent(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::WindowIconChange:
            m_picture = QImage();
            update();
            break;
        default:
            break;
        }
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const qreal ratio = painter.device()->devicePixelRatioF();
        // It is also rebuilt when the density differs, as when the window moves to a screen of
        // another pixel ratio, so the kept image is never scaled.
        if (m_picture.isNull() || m_picture.devicePixelRatio() != ratio)
            m_picture = picture(ratio);
        painter.drawImage(0, 0, m_picture);
    }

private:
    QImage picture(qreal ratio)
    {
        QImage source(int(std::ceil(m_area.width() * ratio)),
                      int(std::ceil(m_area.height() * ratio)),
                      QImage::Format_ARGB32_Premultiplied);
        source.setDevicePixelRatio(ratio);
        source.fill(Qt::transparent);
        {
            QPainter painter(&source);
            // The plate's origin sits inside the shadow's margin, so painting it from 0, 0 leaves
            // room for the blur on every side. The painter is scoped to end before the shadow
            // reads the image.
            painter.translate(plateOrigin());
            paintPlate(painter, ratio);
        }
        return m_shadow.shadowed(source);
    }

    void paintPlate(QPainter &painter, qreal ratio) const
    {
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
            // The icon is asked for in device pixels so it is not upscaled: a size of 64 gives an
            // image side of 52.48, and at ratio 2 that asks for 105 pixels.
            const int pixels = int(std::ceil(side * ratio));
            painter.drawPixmap(image, icon.pixmap(QSize(pixels, pixels)), QRectF());
            return;
        }
        // Without an application icon, the play symbol is inset by a fifth on each side, so it
        // fills the middle 60 percent of the image square.
        OnboardingStyle::paintGradientSymbol(
                painter,
                image.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2),
                QStringLiteral("play.fill"));
    }

    qreal m_size;
    OnboardingShadow m_shadow;
    // The widget's rectangle around the plate's, which starts at 0, 0.
    QRect m_area;
    QImage m_picture;
};

AnimatedQuillstemIcon::AnimatedQuillstemIcon(qreal size, bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_field(new QuillstemIconRippleField(size, reduceMotion, this))
    , m_plate(new Plate(size, this))
    , m_clock(new OnboardingAnimationClock(this,
                                           OnboardingAnimationClock::keepsTimeOnly,
                                           OnboardingAnimationClock::Start::atFirstShow,
                                           reduceMotion))
{
    setObjectName(QStringLiteral("animatedQuillstemIcon"));
    setAccessibleName(QString());
    // The widget takes the ring field's size, so the field must know its size once it is
    // constructed. The field is made before the plate, so the plate, as the later sibling, is
    // drawn above the rings.
    setFixedSize(m_field->size());
    // The plate floats on the rings' frames: one timer, one repaint a frame.
    connect(m_field->clock(),
            &OnboardingAnimationClock::ticked,
            this,
            &AnimatedQuillstemIcon::placePlate);
    placePlate();
}

QWidget *AnimatedQuillstemIcon::plate() const
{
    return m_plate;
}

QRect AnimatedQuillstemIcon::plateGeometry() const
{
    const int side = int(std::ceil(m_size));
    return {m_plate->pos() + m_plate->plateOrigin(), QSize(side, side)};
}

qreal AnimatedQuillstemIcon::plateOffset() const
{
    return OnboardingMotion::floatOffset(m_clock->elapsedSeconds(), m_clock->reducesMotion());
}

int AnimatedQuillstemIcon::plateShadowBlurCount() const
{
    return m_plate->blurCount();
}

void AnimatedQuillstemIcon::placePlate()
{
    // The plate is centred, lifted or lowered by the float offset, and rounded to whole points: a
    // width of 175 and a size of 100 give 37.5, so 38. Subtracting the plate's origin moves the
    // Plate so that the plate itself, not the shadow's margin, lands there.
    const qreal left = (width() - m_size) / 2;
    const qreal top = (height() - m_size) / 2 + plateOffset();
    m_plate->move(QPoint(qRound(left), qRound(top)) - m_plate->plateOrigin());
}

/*
 * Builds a gesture tile: a fixed-size capsule label with the gesture on the left, and the title
 * over the detail to its right, inside 13 points of padding on a painted card. The capsule is a
 * QLabel that paints its translucent accent wash first and then lets QLabel draw the text. The
 * text colour is derived through PaletteFollower from whatever palette the capsule has.
 */
#include "OnboardingInteractionTile.h"

#include "Look/Palette.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/PaletteFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The gesture's capsule, drawn behind the label's text.
class GestureCapsule final : public QLabel
{
public:
    static constexpr qreal washOpacity = 0.12;

    explicit GestureCapsule(const QString &gesture)
        : QLabel(gesture)
    {
        // Plain text, so the gesture string is shown as given and never read as rich text.
        setTextFormat(Qt::PlainText);
        setFont(OnboardingStyle::captionFont(QFont::DemiBold));
        // These margins set the capsule's size around its text, and the fixed size policy then
        // holds that size.
        setContentsMargins(9, 5, 9, 5);
        setAlignment(Qt::AlignCenter);
        // The deep accent, as deep or as light as it must be to read on the capsule's wash
        // over the tile's card.
        PaletteFollower::derive(this, [](QPalette &palette) {
            // The colour has to read both on the wash laid over the card and on the wash over the
            // bare page, so both composites are passed.
            const QColor page = palette.color(QPalette::Window);
            const QColor card = Palette::over(OnboardingStyle::materialColor(palette), page);
            const QColor wash = Palette::withOpacity(Palette::onboardingAccent(), washOpacity);
            palette.setColor(
                    QPalette::WindowText,
                    Palette::legible(Palette::onboardingDeepAccent(),
                                     {Palette::over(wash, card), Palette::over(wash, page)}));
        });
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The painter is scoped to end before QLabel::paintEvent opens its own painter on the
            // same widget. A radius of half the height makes the ends fully round.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF capsule(rect());
            painter.fillPath(ContinuousShape::continuousRoundedRect(capsule, capsule.height() / 2),
                             Palette::withOpacity(Palette::onboardingAccent(), washOpacity));
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

OnboardingInteractionTile::OnboardingInteractionTile(const QString &gesture,
                                                     const QString &title,
                                                     const QString &detail,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_gesture(new GestureCapsule(gesture))
    , m_title(OnboardingStyle::rowTitle(title))
    , m_detail(OnboardingStyle::rowDetail(detail))
{
    m_gesture->setObjectName(QStringLiteral("interactionGesture"));
    m_title->setObjectName(QStringLiteral("interactionTitle"));
    m_detail->setObjectName(QStringLiteral("interactionDetail"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    texts->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(12);
    // The capsule is aligned to the top so it stays level with the title however far the detail
    // wraps.
    layout->addWidget(m_gesture, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
}

void OnboardingInteractionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    OnboardingStyle::paintCard(painter, QRectF(rect()), cornerRadius, 0.07, palette());
}

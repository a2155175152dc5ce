/*
 * Builds the page shown once a run target is saved. A gradient success badge, a title, the
 * target's name cut in the middle, a menu bar preview, two instructions and a note on trust stand
 * in one centred column. The badge reads its scale and opacity through callbacks into the page,
 * and the page derives both from entrance(). entrance() is 0 until the first show, then follows
 * the spring over the time since that show, or is 1 at once under reduced motion. A 60 Hz timer
 * repaints only the badge until the spring has settled.
 */
#include "OnboardingReadyPage.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Onboarding/SpringMotion.h"
#include "Views/Form/ElidedText.h"
#include "Views/Onboarding/OnboardingInstruction.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "Views/Onboarding/QuillstemMenuBarPreview.h"
#include "WidgetKit/PaletteFollower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Read by both entrance() and isBadgeSettled(), which must agree on when the entrance is over.
constexpr SpringMotion badgeSpring{0.5, 0.67};
constexpr qreal readyBadgeSide = 74;
// Room around the badge for its glow.
constexpr int badgeFrame = 110;

// The gradient circle with a white checkmark, drawn at the page's entrance scale and opacity.
class SuccessBadge final : public QWidget
{
public:
    SuccessBadge(std::function<qreal()> scale, std::function<qreal()> opacity)
        : m_scale(std::move(scale))
        , m_opacity(std::move(opacity))
    {
        setObjectName(QStringLiteral("readyBadge"));
        setFixedSize(badgeFrame, badgeFrame - 20);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(std::clamp(m_opacity(), 0.0, 1.0));
        // The circle's centre is 41 points down (4 plus half of 74) and halfway across. The scale
        // below is applied about this point, so the badge grows from its middle.
        const QPointF center(width() / 2.0, readyBadgeSide / 2 + 4);
        painter.translate(center);
        // badgeScale() is not clamped, so the badge follows any overshoot of the spring past full
        // size.
        painter.scale(m_scale(), m_scale());
        const QRectF circle(
                -readyBadgeSide / 2, -readyBadgeSide / 2, readyBadgeSide, readyBadgeSide);
        // The accent glow under it, 6 points down, fading over 14.
        const int rings = 7;
        // Drawn from the outermost ring in, each ring at 0.28 / 7 = 0.04 opacity. Near the circle
        // up to seven rings overlap, so the glow is strongest there and fades outwards.
        for (int ring = rings; ring >= 1; --ring) {
            const qreal grow = 14.0 * ring / rings;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::withOpacity(Palette::onboardingAccent(), 0.28 / rings));
            painter.drawEllipse(circle.translated(0, 6).adjusted(-grow, -grow, grow, grow));
        }
        // The walkthrough's gradient, deep enough at both ends for the white checkmark.
        QLinearGradient gradient = Palette::onboardingGradient(circle);
        const QColor white(Qt::white);
        gradient.setColorAt(
                0, Palette::legible(Palette::onboardingAccent(), white, Palette::symbolContrast));
        gradient.setColorAt(
                1,
                Palette::legible(Palette::onboardingDeepAccent(), white, Palette::symbolContrast));
        painter.setBrush(gradient);
        painter.drawEllipse(circle);
        // The checkmark is a 31-point square centred on the origin, so it is scaled together with
        // the circle.
        SymbolImages::paint(
                painter, QRectF(-15.5, -15.5, 31, 31), QStringLiteral("checkmark"), Qt::white);
    }

private:
    std::function<qreal()> m_scale;
    std::function<qreal()> m_opacity;
};

} // namespace

OnboardingReadyPage::OnboardingReadyPage(const QString &configurationName,
                                         bool reduceMotion,
                                         QWidget *parent)
    : QWidget(parent)
    , m_configurationName(configurationName)
    , m_reduceMotion(reduceMotion)
    , m_badge(new SuccessBadge([this] { return badgeScale(); }, [this] { return badgeOpacity(); }))
    , m_name(new ElidedText(configurationName,
                            OnboardingStyle::title3Font(QFont::DemiBold),
                            ElidedText::Tone::primary,
                            Qt::ElideMiddle))
    , m_preview(new QuillstemMenuBarPreview(configurationName, reduceMotion))
{
    setObjectName(QStringLiteral("onboardingReadyPage"));
    m_name->setObjectName(QStringLiteral("readyConfigurationName"));
    m_name->setTint(Palette::onboardingDeepAccent());
    // Made legible on the backdrop's glow behind it, where the page is most tinted.
    PaletteFollower::derive(m_name, [](QPalette &palette) {
        // The name's window colour becomes the page colour under two faint layers: the system
        // accent at 7%, then the onboarding accent at 10% over that.
        const QColor page = palette.color(QPalette::Window);
        palette.setColor(QPalette::Window,
                         Palette::over(Palette::withOpacity(Palette::onboardingAccent(), 0.10),
                                       Palette::over(Palette::withOpacity(
                                                             Palette::accentColor(palette), 0.07),
                                                     page)));
    });
    // These frames repaint only the badge; the rest of the page stays as drawn.
    m_entranceFrames.setInterval(1000 / 60);
    connect(&m_entranceFrames, &QTimer::timeout, this, [this] {
        m_badge->update();
        // Uses the same settling test as entrance(), so the timer stops on the frame that draws
        // the badge at its full entrance.
        if (isBadgeSettled())
            m_entranceFrames.stop();
    });

    QVBoxLayout *layout = OnboardingStyle::pageColumn(this, QMargins(56, 54, 56, 30));
    layout->addWidget(m_badge, 0, Qt::AlignHCenter);
    // 21 - (90 - 74) = 5: the badge frame's 16 points beyond the circle already count toward the
    // gap above the title.
    layout->addSpacing(21 - (m_badge->height() - int(readyBadgeSide)));

    QLabel *title = OnboardingStyle::paragraph(QStringLiteral("Your first run target is ready"),
                                               OnboardingStyle::titleFont(31),
                                               OnboardingStyle::Tone::primary,
                                               true);
    title->setObjectName(QStringLiteral("readyTitle"));
    QLabel *body = OnboardingStyle::paragraph(
            QStringLiteral("It is saved and assigned to Quillstem’s play button in the panel."),
            OnboardingStyle::title3Font(),
            OnboardingStyle::Tone::secondary,
            true);
    layout->addWidget(title);
    layout->addSpacing(8);
    // Centred, and cut in the middle when it does not fit.
    auto *nameRow = new QHBoxLayout;
    nameRow->addStretch(1);
    nameRow->addWidget(m_name, 0);
    nameRow->addStretch(1);
    layout->addLayout(nameRow);
    layout->addSpacing(8);
    layout->addWidget(body);
    layout->addSpacing(21 + 8);
    layout->addWidget(m_preview, 0, Qt::AlignHCenter);
    layout->addSpacing(8 + 21);

    auto *instructions = new QWidget;
    // The two instructions share the width equally, capped at 660 and centred by addCentred below.
    instructions->setMaximumWidth(660);
    instructions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *instructionsLayout = new QHBoxLayout(instructions);
    instructionsLayout->setContentsMargins(0, 0, 0, 0);
    instructionsLayout->setSpacing(28);
    instructionsLayout->addWidget(
            new OnboardingInstruction(QStringLiteral("cursorarrow.click"),
                                      QStringLiteral("Left-click to run"),
                                      QStringLiteral("Quillstem builds, installs when needed, and "
                                                     "confirms launch.")),
            1);
    instructionsLayout->addWidget(
            new OnboardingInstruction(QStringLiteral("contextualmenu.and.cursorarrow"),
                                      QStringLiteral("Right-click for options"),
                                      QStringLiteral("Change the active project or open the full "
                                                     "configuration editor.")),
            1);
    OnboardingStyle::addCentred(layout, instructions);
    layout->addSpacing(21);

    QLabel *trust = OnboardingStyle::paragraph(
            QStringLiteral("The first interactive run asks you to trust the selected project "
                           "because Xcode build scripts and plug-ins can execute code."),
            OnboardingStyle::captionFont(),
            OnboardingStyle::Tone::tertiary,
            true,
            620);
    OnboardingStyle::addCentred(layout, trust);
    // The trailing stretch takes any spare height, so the column keeps to the top of a taller
    // page.
    layout->addStretch(1);
}

qreal OnboardingReadyPage::entrance() const
{
    // Before the first show the badge sits at hiddenBadgeScale and opacity 0.
    if (!m_isPresented)
        return 0;
    if (m_reduceMotion)
        return 1;
    const double seconds = m_presentedAt.nsecsElapsed() / 1e9;
    // Past the settling time this reports exactly 1, so the badge rests at full size.
    if (seconds >= badgeSpring.settlingDuration())
        return 1;
    return badgeSpring.progress(seconds);
}

qreal OnboardingReadyPage::badgeScale() const
{
    // Linear between the hidden scale and 1: at entrance 0.5 the badge is halfway between them.
    return hiddenBadgeScale + (1 - hiddenBadgeScale) * entrance();
}

qreal OnboardingReadyPage::badgeOpacity() const
{
    // Only the opacity is clamped; the scale may overshoot with the spring.
    return std::clamp(entrance(), 0.0, 1.0);
}

bool OnboardingReadyPage::isBadgeSettled() const
{
    return m_isPresented
            && (m_reduceMotion
                || m_presentedAt.nsecsElapsed() / 1e9 >= badgeSpring.settlingDuration());
}

void OnboardingReadyPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts the entrance. Showing the page again keeps the settled badge
    // instead of replaying it.
    if (m_isPresented)
        return;
    m_isPresented = true;
    m_presentedAt.start();
    // Under reduced motion no frames are needed, because entrance() already returns 1.
    if (!m_reduceMotion)
        m_entranceFrames.start();
}

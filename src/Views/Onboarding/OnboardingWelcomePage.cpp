/*
 * Builds the walkthrough's first page as one centred column: the animated icon, an eyebrow line, a
 * title, a body paragraph and a row of three equal feature tiles, held to the top by a closing
 * stretch. The spacing around the icon is corrected for its ring field, which makes the icon's
 * widget larger than the icon itself. The icon is the only part that takes the reduce-motion
 * choice and the only one kept as a member, reachable through icon().
 */
#include "OnboardingWelcomePage.h"

#include "Look/Palette.h"
#include "Views/Onboarding/AnimatedQuillstemIcon.h"
#include "Views/Onboarding/OnboardingFeatureTile.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "Views/Onboarding/QuillstemIconRippleField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The icon's side, which also sizes its ring field, so every overhang below follows from it.
constexpr qreal iconSize = 96;

} // namespace

OnboardingWelcomePage::OnboardingWelcomePage(bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_icon(new AnimatedQuillstemIcon(iconSize, reduceMotion))
{
    setObjectName(QStringLiteral("onboardingWelcomePage"));
    // The icon's widget is as large as its ring field, which reaches past the icon's own frame.
    const int overhang = int(std::round(
            (m_icon->rippleField()->fieldSide() - AnimatedQuillstemIcon::stackSide(iconSize)) / 2));
    QVBoxLayout *layout = OnboardingStyle::pageColumn(this, QMargins(54, 36 - overhang, 54, 26));
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    // Taking the overhang off here too keeps this gap measured from the icon itself rather than
    // from the field's lower edge.
    layout->addSpacing(20 - 8 - overhang);

    QLabel *eyebrow = OnboardingStyle::paragraph(QStringLiteral("WELCOME TO QUILLSTEM"),
                                                 OnboardingStyle::captionFont(QFont::Bold),
                                                 OnboardingStyle::Tone::primary,
                                                 true);
    // The spacing is set on the font the paragraph already gave the label, so it adds to that font
    // rather than replacing it; 1.5 is an absolute amount added between letters.
    QFont eyebrowFont = eyebrow->font();
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    eyebrow->setFont(eyebrowFont);
    OnboardingStyle::setTint(eyebrow, Palette::onboardingDeepAccent());
    eyebrow->setObjectName(QStringLiteral("welcomeEyebrow"));
    // Kept to one line even though the paragraph was asked to wrap.
    eyebrow->setWordWrap(false);
    QLabel *title = OnboardingStyle::paragraph(QStringLiteral("Build. Launch. Keep coding."),
                                               OnboardingStyle::titleFont(34),
                                               OnboardingStyle::Tone::primary,
                                               true);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    QLabel *body = OnboardingStyle::paragraph(
            QStringLiteral("Quillstem turns Xcode’s Run workflow into one click in your "
                           "panel—ideal when you work from another editor, Terminal, or a coding "
                           "agent."),
            OnboardingStyle::title3Font(),
            OnboardingStyle::Tone::secondary,
            true,
            670);
    body->setObjectName(QStringLiteral("welcomeBody"));
    layout->addWidget(eyebrow, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    // The title goes in without an alignment, so it takes the column's full width; the body and
    // the tiles are placed through addCentred instead.
    layout->addWidget(title);
    layout->addSpacing(8);
    OnboardingStyle::addCentred(layout, body);
    layout->addSpacing(20);

    // Capped at 720 and expanding up to that; each tile is added with stretch 1, so the three
    // share the width equally, less the 12 between each pair.
    auto *tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("welcomeTiles"));
    tiles->setMaximumWidth(720);
    tiles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *tilesLayout = new QHBoxLayout(tiles);
    tilesLayout->setContentsMargins(0, 0, 0, 0);
    tilesLayout->setSpacing(12);
    tilesLayout->addWidget(
            new OnboardingFeatureTile(QStringLiteral("play.fill"),
                                      QStringLiteral("One-click runs"),
                                      QStringLiteral("Your active project is always ready from the "
                                                     "panel.")),
            1);
    tilesLayout->addWidget(new OnboardingFeatureTile(
                                   QStringLiteral("hammer.fill"),
                                   QStringLiteral("Your Xcode"),
                                   QStringLiteral("Build with an installed Xcode without changing "
                                                  "the global toolchain.")),
                           1);
    tilesLayout->addWidget(
            new OnboardingFeatureTile(QStringLiteral("macbook.and.iphone"),
                                      QStringLiteral("Desktop to device"),
                                      QStringLiteral("Launch on this computer, a Simulator, or a "
                                                     "connected Apple device.")),
            1);
    OnboardingStyle::addCentred(layout, tiles);
    layout->addStretch(1);
}

/*
 * Builds the walkthrough's second page as one centred column: title, body, the pipeline view, a
 * paragraph on what one configuration keeps, and a row of two equal interaction tiles, with a
 * final stretch holding it all to the top. Only the pipeline takes the reduce-motion choice, and
 * only it is kept as a member, reachable through pipeline().
 */
#include "OnboardingWorkflowPage.h"

#include "Views/Onboarding/OnboardingInteractionTile.h"
#include "Views/Onboarding/OnboardingPipelineView.h"
#include "Views/Onboarding/OnboardingStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OnboardingWorkflowPage::OnboardingWorkflowPage(bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_pipeline(new OnboardingPipelineView(reduceMotion))
{
    setObjectName(QStringLiteral("onboardingWorkflowPage"));
    QVBoxLayout *layout = OnboardingStyle::pageColumn(this, QMargins(54, 44, 54, 28));

    QLabel *title = OnboardingStyle::paragraph(
            QStringLiteral("A tiny control surface for the whole run loop"),
            OnboardingStyle::titleFont(29),
            OnboardingStyle::Tone::primary,
            true);
    title->setObjectName(QStringLiteral("workflowTitle"));
    QLabel *body = OnboardingStyle::paragraph(
            QStringLiteral("Save the choices Xcode normally asks for once. Quillstem takes it "
                           "from there without getting between you and your code."),
            OnboardingStyle::title3Font(),
            OnboardingStyle::Tone::secondary,
            true,
            650);
    body->setObjectName(QStringLiteral("workflowBody"));
    // The title goes in without an alignment, so it takes the column's full width; the body and
    // later blocks go through addCentred instead.
    layout->addWidget(title);
    layout->addSpacing(7);
    OnboardingStyle::addCentred(layout, body);
    // The same 36 above and below the pipeline, so it sits evenly between the body and the
    // paragraph under it.
    layout->addSpacing(24 + 12);
    // Centred at its own size rather than stretched across the column.
    layout->addWidget(m_pipeline, 0, Qt::AlignHCenter);
    layout->addSpacing(12 + 24);

    QLabel *remembers = OnboardingStyle::paragraph(
            QStringLiteral("Quillstem remembers the Xcode installation, project or workspace, "
                           "scheme, build configuration, and destination as one named "
                           "configuration."),
            OnboardingStyle::subheadlineFont(),
            OnboardingStyle::Tone::secondary,
            true,
            650);
    remembers->setObjectName(QStringLiteral("workflowRemembers"));
    OnboardingStyle::addCentred(layout, remembers);
    layout->addSpacing(24);

    auto *tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("workflowTiles"));
    // Capped at 710 and expanding up to that; with both tiles at stretch 1, each gets half the
    // width less the 12 between them.
    tiles->setMaximumWidth(710);
    tiles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *tilesLayout = new QHBoxLayout(tiles);
    tilesLayout->setContentsMargins(0, 0, 0, 0);
    tilesLayout->setSpacing(12);
    tilesLayout->addWidget(new OnboardingInteractionTile(
                                   QStringLiteral("LEFT-CLICK"),
                                   QStringLiteral("Run or stop"),
                                   QStringLiteral("The play icon becomes a stop control while "
                                                  "Quillstem is working.")),
                           1);
    tilesLayout->addWidget(new OnboardingInteractionTile(
                                   QStringLiteral("RIGHT-CLICK"),
                                   QStringLiteral("Everything else"),
                                   QStringLiteral("Switch projects, open Xcode, inspect the last "
                                                  "log, or change settings.")),
                           1);
    OnboardingStyle::addCentred(layout, tiles);
    // Leftover height goes below the tiles rather than between the blocks.
    layout->addStretch(1);
}

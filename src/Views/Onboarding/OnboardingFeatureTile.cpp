/*
 * Lays out a feature tile as a column of badge, title and detail inside 14 points of padding, and
 * paints the card behind them. The labels come from OnboardingStyle::paragraph, and the badge uses
 * default metrics.
 */
#include "OnboardingFeatureTile.h"

#include "Views/Onboarding/OnboardingStyle.h"
#include "Views/Onboarding/OnboardingSymbolBadge.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

OnboardingFeatureTile::OnboardingFeatureTile(const QString &symbolName,
                                             const QString &title,
                                             const QString &detail,
                                             QWidget *parent)
    : QWidget(parent)
    , m_title(OnboardingStyle::paragraph(
              title, OnboardingStyle::headlineFont(), OnboardingStyle::Tone::primary, false))
    , m_detail(OnboardingStyle::paragraph(
              detail, OnboardingStyle::subheadlineFont(), OnboardingStyle::Tone::secondary, false))
{
    m_title->setObjectName(QStringLiteral("featureTitle"));
    m_detail->setObjectName(QStringLiteral("featureDetail"));
    // Screen readers get the same title and detail that the labels show.
    setAccessibleName(title);
    setAccessibleDescription(detail);
    // The content minimum plus padding on both sides: 108 + 2 × 14 = 136 points.
    setMinimumHeight(minimumContentHeight + 2 * padding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(10);
    layout->addWidget(new OnboardingSymbolBadge(symbolName, {}), 0, Qt::AlignLeading);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    // The stretch keeps the badge and text at the top when a taller neighbour stretches the tile.
    layout->addStretch(1);
}

void OnboardingFeatureTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    OnboardingStyle::paintCard(painter, QRectF(rect()), cornerRadius, 0.08, palette());
}

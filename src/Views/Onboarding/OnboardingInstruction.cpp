/*
 * Builds an instruction row with no margins of its own: a circular badge on the left, and the
 * title over the detail beside it.
 */
#include "OnboardingInstruction.h"

#include "Views/Onboarding/OnboardingStyle.h"
#include "Views/Onboarding/OnboardingSymbolBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OnboardingInstruction::OnboardingInstruction(const QString &symbolName,
                                             const QString &title,
                                             const QString &detail,
                                             QWidget *parent)
    : QWidget(parent)
    , m_title(OnboardingStyle::rowTitle(title))
    , m_detail(OnboardingStyle::rowDetail(detail))
{
    m_title->setObjectName(QStringLiteral("instructionTitle"));
    m_detail->setObjectName(QStringLiteral("instructionDetail"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    OnboardingSymbolBadge::Metrics badge;
    // A 28-point circle around a 14-point symbol.
    badge.side = 28;
    badge.symbolSize = 14;
    badge.shape = OnboardingSymbolBadge::Shape::circle;
    badge.fillOpacity = 0.11;

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    texts->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(11);
    // The badge is aligned to the top so it stays beside the title when the detail wraps onto more
    // lines. The texts take the row's spare width through their stretch of 1.
    layout->addWidget(new OnboardingSymbolBadge(symbolName, badge), 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
}

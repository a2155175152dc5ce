/*
 * Assembles a collapsible section: a DisclosureHeader that carries the title and a middle-elided
 * summary, a full-width divider, and a body that holds the caller's widgets. The state lives in
 * m_isExpanded. apply() pushes it to the chevron and to whether the divider and body are visible,
 * then calls describe() to refresh what a screen reader hears. A click on the header flips the
 * state, animates and emits isExpandedChanged. setExpanded() applies the new state without
 * animation or signal.
 */
#include "ConfigurationDisclosureSection.h"

#include "Views/Form/DisclosureHeader.h"
#include "Views/Form/ElidedText.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/KitStyle.h"

#include <QVBoxLayout>

ConfigurationDisclosureSection::ConfigurationDisclosureSection(const QString &title,
                                                               const QString &summary,
                                                               bool isExpanded,
                                                               const QList<QWidget *> &content,
                                                               QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_isExpanded(isExpanded)
    , m_summary(new ElidedText(
              summary, KitStyle::calloutFont(), ElidedText::Tone::secondary, Qt::ElideMiddle))
    , m_divider(new CardDivider(0))
    , m_body(new QWidget)
{
    auto *titleText = new ElidedText(title,
                                     KitStyle::systemFont(13, QFont::Medium),
                                     ElidedText::Tone::primary,
                                     Qt::ElideRight);
    titleText->setObjectName(QStringLiteral("disclosureTitle"));
    // The title keeps its whole width; the summary gives way.
    titleText->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_summary->setObjectName(QStringLiteral("disclosureSummary"));
    // Metrics in order: chevron width 7, glyph size 10, spacing 10, side padding 14, height 44.
    m_header = new DisclosureHeader(
            DisclosureHeader::Metrics{7, 10, 10, 14, headerHeight}, titleText, m_summary);
    m_header->setObjectName(QStringLiteral("disclosureHeader"));
    m_divider->setObjectName(QStringLiteral("disclosureDivider"));
    m_body->setObjectName(QStringLiteral("disclosureBody"));

    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(
            bodyLeadingPadding, bodyTopPadding, bodyTrailingPadding, bodyBottomPadding);
    bodyLayout->setSpacing(bodySpacing);
    for (QWidget *widget : content)
        bodyLayout->addWidget(widget);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_divider);
    layout->addWidget(m_body);

    // Flip, apply, then emit, so listeners already find the divider, body and chevron in the new
    // state.
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        m_isExpanded = !m_isExpanded;
        apply(true);
        Q_EMIT isExpandedChanged(m_isExpanded);
    });
    // The first apply is unanimated, so the section opens in its given state at once.
    apply(false);
}

void ConfigurationDisclosureSection::setExpanded(bool expanded)
{
    // An unchanged value returns early, so there is no repaint and the accessible text is not
    // rebuilt.
    if (expanded == m_isExpanded)
        return;
    m_isExpanded = expanded;
    apply(false);
}

QString ConfigurationDisclosureSection::summary() const
{
    return m_summary->text();
}

void ConfigurationDisclosureSection::setSummary(const QString &summary)
{
    m_summary->setText(summary);
    // The summary is part of the header's accessible name, so the name must be rebuilt whenever
    // the summary changes.
    describe();
}

void ConfigurationDisclosureSection::apply(bool animated)
{
    m_header->setExpanded(m_isExpanded, animated);
    m_divider->setVisible(m_isExpanded);
    m_body->setVisible(m_isExpanded);
    describe();
}

void ConfigurationDisclosureSection::describe()
{
    // The name joins the title and the summary, for example "Network" and "Wi-Fi" give "Network,
    // Wi-Fi"; the description names the action the next click takes.
    m_header->setAccessibleName(m_title + QStringLiteral(", ") + m_summary->text());
    m_header->setAccessibleDescription(m_isExpanded ? QStringLiteral("Collapses this section")
                                                    : QStringLiteral("Expands this section"));
}

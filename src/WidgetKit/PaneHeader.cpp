/*
 * Builds a pane's title block: a 22-point bold primary-tone title over a secondary-tone
 * subheadline, stacked 6 apart, with margins only above (10) and below (18).
 */
#include "PaneHeader.h"

#include "KitStyle.h"
#include "TextBlock.h"

#include <QVBoxLayout>

PaneHeader::PaneHeader(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_title(new TextBlock(
              title, KitStyle::systemFont(22, QFont::Bold), TextBlock::Tone::primary, this))
    , m_subtitle(new TextBlock(
              subtitle, KitStyle::subheadlineFont(), TextBlock::Tone::secondary, this))
{
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    m_subtitle->setObjectName(QStringLiteral("settingsSubtitle"));
    auto *layout = new QVBoxLayout(this);
    // No side margins, so the block's left edge is the column's own edge.
    layout->setContentsMargins(0, topPadding, 0, bottomPadding);
    layout->setSpacing(spacing);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

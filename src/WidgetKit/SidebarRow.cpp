/*
 * Builds one sidebar row: an icon badge beside a column of the title and an optional subtitle,
 * each limited to one line. Selection does not change the layout. setSelected only overrides the
 * text colours with the palette's highlighted-text colour, the subtitle's at 0.75 opacity, and
 * clears the overrides again when deselected.
 */
#include "SidebarRow.h"

#include "IconBadge.h"
#include "KitStyle.h"
#include "Look/Palette.h"
#include "TextBlock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr qreal selectedSubtitleOpacity = 0.75;

} // namespace

SidebarRow::SidebarRow(const SidebarItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_badge(new IconBadge(item.symbol, item.colors, badgeSize, badgeCornerRadius, this))
    , m_title(new TextBlock(item.title, KitStyle::bodyFont(), TextBlock::Tone::primary))
{
    setObjectName(QStringLiteral("settingsSidebarRow"));
    m_badge->setObjectName(QStringLiteral("settingsBadge"));
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    m_title->setMaximumLineCount(1);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(textSpacing);
    texts->addWidget(m_title);
    if (item.subtitle) {
        m_subtitle = new TextBlock(
                *item.subtitle, KitStyle::caption2Font(), TextBlock::Tone::secondary);
        m_subtitle->setObjectName(QStringLiteral("settingsSubtitle"));
        m_subtitle->setMaximumLineCount(1);
        texts->addWidget(m_subtitle);
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->setSpacing(spacing);
    // The badge stays centred vertically, and the texts get the stretch, so a long title is cut
    // instead of widening the row.
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->setAlignment(texts, Qt::AlignVCenter);
    setAccessibleName(item.title);
}

void SidebarRow::setSelected(bool selected)
{
    // An unchanged state returns early, leaving the current overrides as they are.
    if (selected == m_selected)
        return;
    m_selected = selected;
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    m_title->setColorOverride(selected ? std::optional<QColor>(highlighted) : std::nullopt);
    if (m_subtitle) {
        m_subtitle->setColorOverride(selected ? std::optional<QColor>(Palette::withOpacity(
                                             highlighted, selectedSubtitleOpacity))
                                              : std::nullopt);
    }
}

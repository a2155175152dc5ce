/*
 * Builds a card row from a badge, a column with the title over the subtitle, and an optional
 * trailing control, all on one horizontal line. The optional parts are created at construction
 * even when absent, and are shown or hidden rather than created or destroyed. The setters
 * therefore change only text and visibility, and subtitle() reads whether a subtitle is present
 * from that visibility.
 */
#include "CardRow.h"

#include "IconBadge.h"
#include "KitStyle.h"
#include "TextBlock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Vertical gap between title and subtitle; the layout leaves it out while the subtitle is hidden.
constexpr int textSpacing = 2;

} // namespace

// A missing symbol or subtitle still gets its widget, with empty text, so setSymbol and
// setSubtitle can show it later without changing the layout.
CardRow::CardRow(const std::optional<QString> &symbol,
                 const QList<QColor> &iconColors,
                 const QString &title,
                 const std::optional<QString> &subtitle,
                 QWidget *trailing,
                 QWidget *parent)
    : QWidget(parent)
    , m_badge(new IconBadge(
              symbol.value_or(QString()), iconColors, badgeSize, badgeCornerRadius, this))
    , m_textColumn(new QWidget(this))
    // Made in their column: a part shown before it has a parent would map as a window of its
    // own for a moment.
    , m_title(new TextBlock(title,
                            KitStyle::systemFont(13, QFont::Medium),
                            TextBlock::Tone::primary,
                            m_textColumn))
    , m_subtitle(new TextBlock(subtitle.value_or(QString()),
                               KitStyle::systemFont(11),
                               TextBlock::Tone::secondary,
                               m_textColumn))
    , m_trailing(trailing)
{
    m_badge->setObjectName(QStringLiteral("settingsBadge"));
    m_textColumn->setObjectName(QStringLiteral("settingsTextColumn"));
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    m_subtitle->setObjectName(QStringLiteral("settingsSubtitle"));
    // Visibility stands for the optional itself: subtitle() reads it back, so it must follow
    // has_value here and in every setter.
    m_badge->setVisible(symbol.has_value());
    m_subtitle->setVisible(subtitle.has_value());

    auto *texts = new QVBoxLayout(m_textColumn);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(textSpacing);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    // Hidden items take no spacing, so a row without badge starts its text at the padding.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(
            horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->setSpacing(spacing);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    // Stretch 1 gives the text column all the width the badge and control leave. For example, a
    // 300-wide row with no badge and a 60-wide control leaves 300 - 14 - 14 - 12 - 60 = 200 for
    // the texts.
    layout->addWidget(m_textColumn, 1, Qt::AlignVCenter);
    // A null trailing control is accepted; the row then has no control, and the texts reach the
    // trailing padding.
    if (m_trailing) {
        // The control is offered its room first and keeps its preferred width.
        m_trailing->setSizePolicy(QSizePolicy::Fixed, m_trailing->sizePolicy().verticalPolicy());
        layout->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
}

void CardRow::setSymbol(const std::optional<QString> &symbol, const QList<QColor> &iconColors)
{
    // An absent symbol empties and hides the badge; the colours are passed on either way.
    m_badge->setSymbol(symbol.value_or(QString()));
    m_badge->setColors(iconColors);
    m_badge->setVisible(symbol.has_value());
}

void CardRow::setTitle(const QString &title)
{
    m_title->setText(title);
}

void CardRow::setSubtitle(const std::optional<QString> &subtitle)
{
    m_subtitle->setText(subtitle.value_or(QString()));
    // Keeps visibility in step with the optional, which subtitle() relies on.
    m_subtitle->setVisible(subtitle.has_value());
}

QString CardRow::title() const
{
    return m_title->text();
}

std::optional<QString> CardRow::subtitle() const
{
    // isHidden is true only after an explicit hide, unlike !isVisible, so the answer does not
    // depend on whether the row itself is on screen yet.
    if (m_subtitle->isHidden())
        return std::nullopt;
    return m_subtitle->text();
}

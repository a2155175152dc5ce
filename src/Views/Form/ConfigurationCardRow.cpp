/*
 * Builds a fixed-height row: an elided secondary title at the leading edge, an expanding spacer at
 * least minimumGap wide, and the caller's control, vertically centred, at the trailing edge.
 */
#include "ConfigurationCardRow.h"

#include "Views/Form/ElidedText.h"
#include "WidgetKit/KitStyle.h"

#include <QHBoxLayout>

ConfigurationCardRow::ConfigurationCardRow(const QString &title, QWidget *control, QWidget *parent)
    : QWidget(parent)
    , m_title(new ElidedText(
              title, KitStyle::bodyFont(), ElidedText::Tone::secondary, Qt::ElideRight))
    , m_control(control)
{
    m_title->setObjectName(QStringLiteral("configurationRowTitle"));
    // The 14-point side padding sits inside the row itself, so the card that holds it needs no
    // margins.
    setFixedHeight(rowHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addSpacerItem(
            new QSpacerItem(minimumGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // A null control leaves only the title and the spacer.
    if (m_control)
        layout->addWidget(m_control, 0, Qt::AlignVCenter);
}

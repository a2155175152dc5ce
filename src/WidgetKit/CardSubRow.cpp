#include "CardSubRow.h"

#include "KitStyle.h"
#include "TextBlock.h"

#include <QHBoxLayout>

CardSubRow::CardSubRow(const std::optional<QString> &label,
                       qreal leadingInset,
                       QWidget *content,
                       QWidget *parent)
    : QWidget(parent)
    , m_leadingInset(leadingInset)
    // Made in the row: a label shown before it has a parent would map as a window of its own.
    , m_label(new TextBlock(label.value_or(QString()),
                            KitStyle::systemFont(12),
                            TextBlock::Tone::secondary,
                            this))
    , m_content(content)
{
    m_label->setObjectName(QStringLiteral("settingsLabel"));
    m_label->setVisible(label.has_value());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(
            qRound(leadingInset), verticalPadding, trailingPadding, verticalPadding);
    layout->setSpacing(spacing);
    // The caption takes the free room, so the control sits at the trailing edge with or without it.
    layout->addWidget(m_label, 1, Qt::AlignVCenter);
    if (m_content)
        layout->addWidget(m_content, 0, Qt::AlignRight | Qt::AlignVCenter);
}

void CardSubRow::setLabel(const std::optional<QString> &label)
{
    m_label->setText(label.value_or(QString()));
    m_label->setVisible(label.has_value());
}

std::optional<QString> CardSubRow::label() const
{
    if (m_label->isHidden())
        return std::nullopt;
    return m_label->text();
}

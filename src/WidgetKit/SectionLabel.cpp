/*
 * Builds a section caption: a secondary-tone 13-point demibold text inset 4 on the left, whose
 * accessible name is set to the text both at construction and in setText.
 */
#include "SectionLabel.h"

#include "KitStyle.h"
#include "TextBlock.h"

#include <QHBoxLayout>

SectionLabel::SectionLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(new TextBlock(
              text, KitStyle::systemFont(13, QFont::DemiBold), TextBlock::Tone::secondary, this))
{
    m_text->setObjectName(QStringLiteral("settingsSectionText"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(leadingPadding, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text, 1);
    setAccessibleName(text);
}

QString SectionLabel::text() const
{
    return m_text->text();
}

void SectionLabel::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

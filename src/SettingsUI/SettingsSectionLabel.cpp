/*
 * Shows a section's heading in small secondary type, indented from the leading edge. The widget's
 * accessible name is kept equal to its text.
 */
#include "SettingsSectionLabel.h"

#include "SettingsStyle.h"
#include "SettingsText.h"

#include <QHBoxLayout>

SettingsSectionLabel::SettingsSectionLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(new SettingsText(text,
                              SettingsStyle::systemFont(13, QFont::DemiBold),
                              SettingsText::Tone::secondary,
                              this))
{
    m_text->setObjectName(QStringLiteral("settingsSectionText"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(leadingPadding, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch factor 1 lets the text take the whole width after the indent.
    layout->addWidget(m_text, 1);
    setAccessibleName(text);
}

QString SettingsSectionLabel::text() const
{
    return m_text->text();
}

void SettingsSectionLabel::setText(const QString &text)
{
    m_text->setText(text);
    // The accessible name is updated together with the text so it never goes stale.
    setAccessibleName(text);
}

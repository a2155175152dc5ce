/*
 * Stacks a pane's large bold title over a secondary subtitle, with fixed padding above and below
 * and a fixed gap between them.
 */
#include "SettingsPaneHeader.h"

#include "SettingsStyle.h"
#include "SettingsText.h"

#include <QVBoxLayout>

SettingsPaneHeader::SettingsPaneHeader(const QString &title,
                                       const QString &subtitle,
                                       QWidget *parent)
    : QWidget(parent)
    , m_title(new SettingsText(
              title, SettingsStyle::systemFont(22, QFont::Bold), SettingsText::Tone::primary, this))
    , m_subtitle(new SettingsText(
              subtitle, SettingsStyle::subheadlineFont(), SettingsText::Tone::secondary, this))
{
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    m_subtitle->setObjectName(QStringLiteral("settingsSubtitle"));
    auto *layout = new QVBoxLayout(this);
    // Horizontal margins stay at zero so the header lines up with the pane's column edges.
    layout->setContentsMargins(0, topPadding, 0, bottomPadding);
    layout->setSpacing(spacing);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

/*
 * A settings row whose trailing control is a switch. The switch is handed to SettingsRow and taken
 * back through trailing().
 */
#include "SettingsToggleRow.h"

#include "SettingsSwitch.h"

SettingsToggleRow::SettingsToggleRow(const QString &symbol,
                                     const QList<QColor> &iconColors,
                                     const QString &title,
                                     const std::optional<QString> &subtitle,
                                     bool isOn,
                                     QWidget *parent)
    : SettingsRow(symbol, iconColors, title, subtitle, new SettingsSwitch(title), parent)
    , m_switch(static_cast<SettingsSwitch *>(trailing()))
{
    m_switch->setObjectName(QStringLiteral("settingsSwitch"));
    // Set before the connections are made, so the starting value emits no isOnChanged.
    m_switch->setChecked(isOn);
    // toggled fires on every change, setOn included; clicked, connected below, fires only on the
    // user's click.
    connect(m_switch, &QAbstractButton::toggled, this, &SettingsToggleRow::isOnChanged);
    connect(m_switch, &QAbstractButton::clicked, this, &SettingsToggleRow::toggledByUser);
}

bool SettingsToggleRow::isOn() const
{
    return m_switch->isChecked();
}

void SettingsToggleRow::setOn(bool on)
{
    m_switch->setChecked(on);
}

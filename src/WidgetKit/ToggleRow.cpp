/*
 * Wraps a ToggleSwitch as a card row's trailing control, mirroring its checked state as isOn and
 * relaying its toggled and clicked signals as the row's own.
 */
#include "ToggleRow.h"

#include "ToggleSwitch.h"

ToggleRow::ToggleRow(const QString &symbol,
                     const QList<QColor> &iconColors,
                     const QString &title,
                     const std::optional<QString> &subtitle,
                     bool isOn,
                     QWidget *parent)
    : CardRow(symbol, iconColors, title, subtitle, new ToggleSwitch(title), parent)
    , m_switch(static_cast<ToggleSwitch *>(trailing()))
{
    m_switch->setObjectName(QStringLiteral("settingsSwitch"));
    // Set before connecting, so the starting value emits no isOnChanged.
    m_switch->setChecked(isOn);
    connect(m_switch, &QAbstractButton::toggled, this, &ToggleRow::isOnChanged);
    connect(m_switch, &QAbstractButton::clicked, this, &ToggleRow::toggledByUser);
}

bool ToggleRow::isOn() const
{
    return m_switch->isChecked();
}

void ToggleRow::setOn(bool on)
{
    m_switch->setChecked(on);
}

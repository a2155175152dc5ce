#pragma once

#include "CardRow.h"

class ToggleSwitch;

// A row whose control is a switch. `isOn` is the caller's value: the user flipping the switch
// changes it (isOnChanged), and the caller setting it moves the switch. Nothing else happens.
class ToggleRow : public CardRow
{
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn WRITE setOn NOTIFY isOnChanged)

public:
    ToggleRow(const QString &symbol,
              const QList<QColor> &iconColors,
              const QString &title,
              const std::optional<QString> &subtitle,
              bool isOn,
              QWidget *parent = nullptr);

    [[nodiscard]] bool isOn() const;
    void setOn(bool on);

    // The switch, by object name "settingsSwitch"; its accessible name is the title.
    [[nodiscard]] ToggleSwitch *toggleSwitch() const { return m_switch; }

Q_SIGNALS:
    // Emitted on every change, whether the user flipped the switch or setOn() moved it.
    void isOnChanged(bool isOn);
    // Emitted only when the user flipped the switch, after isOnChanged.
    void toggledByUser(bool isOn);

private:
    ToggleSwitch *m_switch;
};

#pragma once

#include <QString>
#include <QWidget>

class ToggleSwitch;
class TextBlock;

// A switch with a title and an explanatory caption that wraps as far as it needs; the switch stays
// at the top, beside the title. The value is the caller's: the user flipping the switch reports
// isOnChanged, and setOn() moves it silently. A disabled row disables only the switch.
class ConfigurationToggleRow : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn WRITE setOn NOTIFY isOnChanged)

public:
    ConfigurationToggleRow(const QString &title,
                           const QString &caption,
                           bool isOn,
                           bool isEnabled,
                           QWidget *parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    bool isSwitchEnabled() const;
    void setSwitchEnabled(bool enabled);

    // Parts, by object name: "toggleTitle", "toggleCaption", "toggleSwitch".
    TextBlock *titleText() const { return m_title; }
    TextBlock *captionText() const { return m_caption; }
    ToggleSwitch *toggleSwitch() const { return m_switch; }

    static constexpr int spacing = 14;
    static constexpr int textSpacing = 3;
    static constexpr int maximumTextWidth = 420;
    static constexpr int minimumGap = 12;

Q_SIGNALS:
    // Only when the user flipped the switch.
    void isOnChanged(bool isOn);

private:
    TextBlock *m_title;
    TextBlock *m_caption;
    ToggleSwitch *m_switch;
    bool m_settingFromOutside = false;
};

#pragma once

#include <QString>
#include <QWidget>

class SettingsText;

// The caption above a section's card, starting 4 in from the card's edge.
class SettingsSectionLabel : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsSectionLabel(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    // The caption itself, by object name "settingsSectionText".
    [[nodiscard]] SettingsText *caption() const { return m_text; }

    static constexpr int leadingPadding = 4;

private:
    SettingsText *m_text;
};

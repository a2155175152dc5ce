#pragma once

#include <QString>
#include <QWidget>

class SettingsText;

// The title block at the top of a pane: a large bold title and an explanatory line under it.
class SettingsPaneHeader : public QWidget
{
    Q_OBJECT

public:
    SettingsPaneHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    // Parts, by object name: "settingsTitle", "settingsSubtitle".
    [[nodiscard]] SettingsText *titleText() const { return m_title; }
    [[nodiscard]] SettingsText *subtitleText() const { return m_subtitle; }

    static constexpr int topPadding = 10;
    static constexpr int bottomPadding = 18;
    static constexpr int spacing = 6;

private:
    SettingsText *m_title;
    SettingsText *m_subtitle;
};

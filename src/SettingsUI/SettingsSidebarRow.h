#pragma once

#include "SettingsSidebarItem.h"

#include <QWidget>

class SettingsIconBadge;
class SettingsText;

// How one sidebar entry looks: a small badge, the title, and an optional second line, each cut
// to one line by the column's width.
class SettingsSidebarRow : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsSidebarRow(const SettingsSidebarItem &item, QWidget *parent = nullptr);

    [[nodiscard]] const SettingsSidebarItem &item() const { return m_item; }
    // A selected row draws its texts in the selection's text colour.
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }

    // Parts, by object name: "settingsBadge", "settingsTitle", "settingsSubtitle" (absent
    // without a subtitle).
    [[nodiscard]] SettingsIconBadge *badge() const { return m_badge; }
    [[nodiscard]] SettingsText *titleText() const { return m_title; }
    [[nodiscard]] SettingsText *subtitleText() const { return m_subtitle; }

    static constexpr qreal badgeSize = 20;
    static constexpr qreal badgeCornerRadius = 5;
    static constexpr int spacing = 10;
    static constexpr int textSpacing = 1;
    static constexpr int verticalPadding = 2;

private:
    SettingsSidebarItem m_item;
    SettingsIconBadge *m_badge;
    SettingsText *m_title;
    SettingsText *m_subtitle = nullptr;
    bool m_selected = false;
};

#pragma once

#include "SidebarItem.h"

#include <QWidget>

class IconBadge;
class TextBlock;

// How one sidebar entry looks: a small badge, the title, and an optional second line, each cut
// to one line by the column's width.
class SidebarRow : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarRow(const SidebarItem &item, QWidget *parent = nullptr);

    [[nodiscard]] const SidebarItem &item() const { return m_item; }
    // A selected row draws its texts in the selection's text colour.
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }

    // Parts, by object name: "settingsBadge", "settingsTitle", "settingsSubtitle" (absent
    // without a subtitle).
    [[nodiscard]] IconBadge *badge() const { return m_badge; }
    [[nodiscard]] TextBlock *titleText() const { return m_title; }
    [[nodiscard]] TextBlock *subtitleText() const { return m_subtitle; }

    static constexpr qreal badgeSize = 20;
    static constexpr qreal badgeCornerRadius = 5;
    static constexpr int spacing = 10;
    static constexpr int textSpacing = 1;
    static constexpr int verticalPadding = 2;

private:
    SidebarItem m_item;
    IconBadge *m_badge;
    TextBlock *m_title;
    TextBlock *m_subtitle = nullptr;
    bool m_selected = false;
};

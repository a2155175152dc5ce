#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class IconBadge;
class TextBlock;

// The general row of a card: an optional icon badge, a title with an optional subtitle under
// it, and a control at the trailing edge. The control keeps its preferred width; the texts wrap
// in what is left, always at least 12 away from it.
class CardRow : public QWidget
{
    Q_OBJECT

public:
    CardRow(const std::optional<QString> &symbol,
            const QList<QColor> &iconColors,
            const QString &title,
            const std::optional<QString> &subtitle,
            QWidget *trailing,
            QWidget *parent = nullptr);

    void setSymbol(const std::optional<QString> &symbol, const QList<QColor> &iconColors);
    void setTitle(const QString &title);
    void setSubtitle(const std::optional<QString> &subtitle);
    [[nodiscard]] QString title() const;
    [[nodiscard]] std::optional<QString> subtitle() const;

    // Parts, by object name: "settingsBadge" (hidden without a symbol), "settingsTitle",
    // "settingsSubtitle" (hidden without a subtitle), and the caller's trailing control.
    [[nodiscard]] IconBadge *badge() const { return m_badge; }
    [[nodiscard]] TextBlock *titleText() const { return m_title; }
    [[nodiscard]] TextBlock *subtitleText() const { return m_subtitle; }
    [[nodiscard]] QWidget *trailing() const { return m_trailing; }
    // The column holding the title and the subtitle.
    [[nodiscard]] QWidget *textColumn() const { return m_textColumn; }

    static constexpr qreal badgeSize = 26;
    static constexpr qreal badgeCornerRadius = 6.5;
    static constexpr int horizontalPadding = 14;
    static constexpr int verticalPadding = 11;
    static constexpr int spacing = 12;

private:
    IconBadge *m_badge;
    QWidget *m_textColumn;
    TextBlock *m_title;
    TextBlock *m_subtitle;
    QWidget *m_trailing;
};

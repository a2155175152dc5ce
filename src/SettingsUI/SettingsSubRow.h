#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class SettingsText;

// An indented secondary line under a row: an optional caption starting at the caller's inset and
// a control at the trailing edge, flush with the controls of the rows above.
class SettingsSubRow : public QWidget
{
    Q_OBJECT

public:
    SettingsSubRow(const std::optional<QString> &label,
                   qreal leadingInset,
                   QWidget *content,
                   QWidget *parent = nullptr);

    void setLabel(const std::optional<QString> &label);
    [[nodiscard]] std::optional<QString> label() const;
    [[nodiscard]] qreal leadingInset() const { return m_leadingInset; }

    // Parts, by object name: "settingsLabel" (hidden without a label) and the caller's content.
    [[nodiscard]] SettingsText *labelText() const { return m_label; }
    [[nodiscard]] QWidget *content() const { return m_content; }

    static constexpr int trailingPadding = 14;
    static constexpr int verticalPadding = 9;
    static constexpr int spacing = 12;

private:
    qreal m_leadingInset;
    SettingsText *m_label;
    QWidget *m_content;
};

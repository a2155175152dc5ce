#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class TextBlock;

// An indented secondary line under a row: an optional caption starting at the caller's inset and
// a control at the trailing edge, flush with the controls of the rows above.
class CardSubRow : public QWidget
{
    Q_OBJECT

public:
    CardSubRow(const std::optional<QString> &label,
               qreal leadingInset,
               QWidget *content,
               QWidget *parent = nullptr);

    void setLabel(const std::optional<QString> &label);
    [[nodiscard]] std::optional<QString> label() const;
    [[nodiscard]] qreal leadingInset() const { return m_leadingInset; }

    // Parts, by object name: "settingsLabel" (hidden without a label) and the caller's content.
    [[nodiscard]] TextBlock *labelText() const { return m_label; }
    [[nodiscard]] QWidget *content() const { return m_content; }

    static constexpr int trailingPadding = 14;
    static constexpr int verticalPadding = 9;
    static constexpr int spacing = 12;

private:
    qreal m_leadingInset;
    TextBlock *m_label;
    QWidget *m_content;
};

#pragma once

#include <QString>
#include <QWidget>

class TextBlock;

// The caption above a section's card, starting 4 in from the card's edge.
class SectionLabel : public QWidget
{
    Q_OBJECT

public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    // The caption itself, by object name "settingsSectionText".
    [[nodiscard]] TextBlock *caption() const { return m_text; }

    static constexpr int leadingPadding = 4;

private:
    TextBlock *m_text;
};

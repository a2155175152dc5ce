#pragma once

#include <QString>
#include <QTextEdit>

// The read-only, selectable monospaced text of the log tail and the full error: 10.5-point
// characters with 3 points between lines, in the secondary colour, wrapped to the box's width,
// always plain text.
class RunTextField : public QTextEdit
{
    Q_OBJECT

public:
    explicit RunTextField(QWidget *parent = nullptr);

    // Replaces the text and spaces its lines.
    void setShownText(const QString &text);

    static constexpr qreal lineSpacing = 3;
    static constexpr int horizontalPadding = 11;
    static constexpr int verticalPadding = 9;
};

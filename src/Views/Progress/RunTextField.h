#pragma once

#include <QPlainTextEdit>
#include <QString>

// The read-only, selectable monospaced text of the log tail and the full error: 10.5-point
// characters in the secondary colour, wrapped to the box's width, always plain text. Only the
// lines on screen are laid out, so replacing a tail of long lines many times a second stays
// cheap.
class RunTextField : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit RunTextField(QWidget *parent = nullptr);

    static constexpr int horizontalPadding = 11;
    static constexpr int verticalPadding = 9;
};

#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class TextBlock;

// A labelled, boxed editor for several lines of plain text in a monospaced face: the title above,
// the box with a placeholder while the text is empty, and an optional caption under it. It edits
// the caller's text and nothing else: every keystroke reports textChanged, setText() replaces the
// text silently, and what the text means is the caller's business.
class MultilineEntryField : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    MultilineEntryField(const QString &title,
                        const QString &prompt,
                        const QString &help,
                        const std::optional<QString> &caption,
                        const QString &text,
                        qreal minHeight,
                        QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // Shown exactly while the text has no characters at all (a blank or a line break is text).
    bool isShowingPlaceholder() const;

    // Parts, by object name: "entryTitle", "entryBox" (carries the help as its tooltip),
    // "entryEditor", "entryPlaceholder" and "entryCaption" (absent without a caption).
    QWidget *box() const { return m_box; }
    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *placeholder() const { return m_placeholder; }
    TextBlock *captionText() const { return m_caption; }

    static constexpr int spacing = 6;
    static constexpr qreal cornerRadius = 8;
    static constexpr int placeholderHorizontalPadding = 10;
    static constexpr int placeholderVerticalPadding = 8;
    static constexpr int editorHorizontalPadding = 5;
    static constexpr int editorVerticalPadding = 7;

Q_SIGNALS:
    // Every edit by the user, with the whole text.
    void textChanged(const QString &text);

private:
    void showPlaceholderWhenEmpty();

    QWidget *m_box;
    QPlainTextEdit *m_editor;
    QLabel *m_placeholder;
    TextBlock *m_caption = nullptr;
    bool m_settingFromOutside = false;
};

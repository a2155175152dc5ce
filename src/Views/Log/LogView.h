#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class RunLogStore;

// The build log window's content: the whole text of the current or last run's log, unwrapped,
// selectable and scrollable both ways, and "Copy" under it. It follows the store while it is on
// screen: what the store appended is appended here, once per turn of the event loop however many
// pieces arrived, and the text is replaced only when a new log replaces the old one. An empty
// log reads "No build log is available." and cannot be copied.
class LogView : public QWidget
{
    Q_OBJECT

public:
    explicit LogView(RunLogStore *logStore, QWidget *parent = nullptr);

    // Brings the text up to date with the store now.
    void synchronize();
    bool isShowingPlaceholder() const { return m_showsPlaceholder; }
    QString shownText() const;

    // Parts, by object name: "logText", "copyButton".
    QPlainTextEdit *textView() const { return m_text; }
    QPushButton *copyButton() const { return m_copy; }

    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 460;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleSynchronize();
    void showWhole(const QString &text);

    QPointer<RunLogStore> m_logStore;
    QPlainTextEdit *m_text;
    QPushButton *m_copy;
    QTimer m_storeChanged;
    bool m_showsPlaceholder = false;
    // What the text view holds of the store's text: its log and how much of it.
    QUuid m_shownGeneration;
    qsizetype m_shownLength = -1;
    QChar m_shownLast;
};

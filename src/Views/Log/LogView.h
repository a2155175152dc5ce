#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class LogTextView;
class LogWindowModel;
class QPushButton;

// The build log window's content: the whole text of the current or last run's log, unwrapped,
// selectable and scrollable both ways, and "Copy" under it. It follows the model while it is on
// screen: what the log grew by is taken in once per turn of the event loop however many pieces
// arrived, and everything is looked at again only when a new log replaces the old one.
// An empty log reads "No build log is available." and cannot be copied.
class LogView : public QWidget
{
    Q_OBJECT

public:
    // The model must outlive the view.
    explicit LogView(LogWindowModel *model, QWidget *parent = nullptr);

    // Brings the view up to date with the store now.
    void synchronize();
    bool isShowingPlaceholder() const;
    // What the text area shows: the log, or the placeholder.
    QString shownText() const;

    // Parts, by object name: "logText", "copyButton".
    LogTextView *textView() const { return m_text; }
    QPushButton *copyButton() const { return m_copy; }

    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 460;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleSynchronize();

    LogWindowModel *m_model;
    LogTextView *m_text;
    QPushButton *m_copy;
    QTimer m_textChanged;
};

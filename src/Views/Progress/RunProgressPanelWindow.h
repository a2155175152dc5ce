#pragma once

#include <QWidget>

// The floating window of a progress panel: it stays above ordinary windows, also when it is
// hidden and shown again at once, but never covers a modal window of ours (steps below every one
// while it shows), takes its size from its content, centres itself on the active screen when it
// comes up hidden, moves up to stay on the screen as it grows, and tells when the user closed it.
// It never takes the keyboard from another window of ours, where the user may be typing; the
// command-line kind never takes the focus at all and has no close button.
class RunProgressPanelWindow : public QWidget
{
    Q_OBJECT

public:
    enum class Focus { takesFocus, neverTakesFocus };

    RunProgressPanelWindow(const QString &title, Focus focus, QWidget *content);

    // In front, centred when it was hidden or `centred` asks it; made the active window only when
    // it may take focus and no other window of ours has the keyboard, with the keyboard on its
    // content rather than on one of its buttons. Under a modal window it stays below that window,
    // which keeps the focus.
    void showPanel(bool centred = false);

Q_SIGNALS:
    // The user closed the window (not the panel's own hiding).
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Focus m_focus;
    QWidget *m_content;
};

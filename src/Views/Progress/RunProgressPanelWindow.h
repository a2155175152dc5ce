#pragma once

#include <QWidget>

// The floating window of a progress panel: it stays above ordinary windows, also when it is
// hidden and shown again at once, but never covers a modal window of ours (steps below every one
// while it shows), takes its size from its content, centres itself on the active screen when it
// comes up hidden, moves up to stay on the screen as it grows, and tells when the user closed it.
// It takes the keyboard only while a window of ours has it, and never from another window of
// ours, where the user may be typing: keys typed for another program or window never act in it
// (a Return would press Try Again); a click gives it the keyboard. The command-line kind never
// takes the focus at all and has no close button.
class RunProgressPanelWindow : public QWidget
{
    Q_OBJECT

public:
    enum class Focus { takesFocus, neverTakesFocus };

    RunProgressPanelWindow(const QString &title, Focus focus, QWidget *content);

    // In front, centred when it was hidden or `centred` asks it; made the active window only when
    // it may take focus and it has the keyboard already or a modal window of ours just gave it
    // up, with the keyboard on its content rather than on one of its buttons. Under a modal window
    // it stays below that window, which keeps the focus. True when it took the keyboard.
    bool showPanel(bool centred = false);
    // While no window of ours has the keyboard, asks for the user's attention the desktop's way
    // (the demands-attention state, which task bars and panels show, and the urgency hint) until
    // the panel gets the keyboard.
    void askForAttention();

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

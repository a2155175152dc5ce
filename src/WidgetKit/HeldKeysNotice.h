#pragma once

#include <QLabel>
#include <QMargins>
#include <QTimer>

// A line across the top of a window of ours that holds the user's keys: it says why their typing
// does nothing there and what lets it act, so that a held window never looks dead. The window's
// content moves down to make room for it, so that it covers nothing the window says (a question's
// heading, a menu bar), and moves back as it goes. It lets every click through to the window
// beneath; the router removes it as keys act there again. Removed by the user's click, it stays,
// and the content where it is, until that click is over (its release, the second click of a
// double click, a menu the press opened): the content moving back under the pointer would hand
// the release, and with it the click, to whatever came there instead.
class HeldKeysNotice final : public QLabel
{
    Q_OBJECT

public:
    // Shown over `window`, or the one already there.
    static HeldKeysNotice *showOver(QWidget *window);
    static HeldKeysNotice *of(const QWidget *window);
    // The one over `window`, if any, goes, and the window's content with it takes its place again:
    // at once, or as the click under way is over.
    static void dismiss(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit HeldKeysNotice(QWidget *window);
    void follow();
    void go();
    void goIfTheClickIsOver();
    void takeRoom(int room);
    void applyColours();

    QColor m_fill;
    QColor m_border;
    // The window's own margins around its content, and what the line adds above them.
    QMargins m_windowMargins;
    int m_room = 0;
    bool m_dismissed = false;
    // Dismissed during a click, it waits for the click to be over.
    bool m_leaving = false;
    QTimer m_clickOver;
};

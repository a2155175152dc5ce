#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

// Gives the keyboard back to the window below a modal window of ours that closes with it: the
// outer modal window when one is still up (an open panel whose own warning closed), else the
// window of ours the user was in when the modal window came (the panel whose Try Again raised a
// question, the window whose Delete asked for a confirmation), else the window it belongs to.
// Window managers choose such a window themselves, but not always ours and not always one at all:
// a floating panel that takes its place above back as the modal window goes leaves some with no
// window focused, and others give the keyboard to whichever of our windows they focused last.
// One for the application, made by install().
class KeyboardBackAfterModalWindows final : public QObject
{
public:
    // Idempotent; needs the application object.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardBackAfterModalWindows(QObject *application);

    void giveKeyboardBelow(QPointer<QWidget> closed, QPointer<QWidget> cameFrom);

    // For each modal window up, the window that had the keyboard when it came.
    QHash<QWidget *, QPointer<QWidget>> m_cameFrom;
    // The window of ours that had the keyboard last, while it has it and after it lost it.
    QPointer<QWidget> m_lastWithKeyboard;
};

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
// A modal window that came while no window of ours had the keyboard (a question a global shortcut
// raised while the user typed in another program) gives it to none of ours: the window manager
// gives it back to the program the user was in, not to the panel the window was raised over.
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

    // Where the keyboard was when a modal window came.
    struct CameFrom
    {
        // The window of ours that had it, while it lives.
        QPointer<QWidget> window;
        // No window of ours had it: the user was in another program.
        bool elsewhere = false;
    };

    void giveKeyboardBelow(QPointer<QWidget> closed, const CameFrom &cameFrom);

    // For each modal window up, where the keyboard was when it came.
    QHash<QWidget *, CameFrom> m_cameFrom;
    // The window of ours that had the keyboard last, while it has it and after it lost it.
    QPointer<QWidget> m_lastWithKeyboard;
};

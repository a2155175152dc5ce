#pragma once

#include <QObject>

class QWidget;

// Keeps a window from taking the keyboard and acting on keys until the user has clicked it. A
// window that comes without the user asking for it in a window of ours (a question a global
// shortcut raised) comes while the user types for something else: with the keyboard, a Return or
// a Space would answer it, a Tab and a Space tick its boxes, before it was seen. Until a mouse
// button is pressed in it, the window tells the window manager it takes no keyboard (window
// managers give new windows the keyboard, also ones shown without activation), and every key
// meant for it or a widget in it is dropped all the same; the click gives it the keyboard, and
// keys act at once from then on. Clicks always act. Made a child of the window before it shows;
// KeyboardRouter makes one for every window that comes unprompted, and releases it when the user
// asks for the window deliberately some other way.
class KeysWaitForAClick final : public QObject
{
    Q_OBJECT

public:
    explicit KeysWaitForAClick(QWidget *window);
    ~KeysWaitForAClick() override;

    bool wasClicked() const { return m_clicked; }
    bool isHolding() const { return !m_released; }
    // Lets keys through and lets the window take the keyboard again, as a click does, without
    // activating it: the caller decides where the keyboard goes.
    void release();

Q_SIGNALS:
    // Keys act on the window from now on, by a click or by release().
    void released();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInWindow(QObject *object) const;

    QWidget *m_window;
    bool m_clicked = false;
    bool m_released = false;
};

#include "KeysWaitForAClick.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

KeysWaitForAClick::KeysWaitForAClick(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("keysWaitForAClick"));
    if (window->isVisible()) {
        // Set anew on a shown window, the widget's flags would hide it.
        window->overrideWindowFlags(window->windowFlags() | Qt::WindowDoesNotAcceptFocus);
        if (QWindow *shown = window->windowHandle())
            shown->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    } else {
        window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    }
    // Keys go to the widget with the focus inside the window, which only the application sees
    // them reach.
    qApp->installEventFilter(this);
}

KeysWaitForAClick::~KeysWaitForAClick()
{
    qApp->removeEventFilter(this);
}

void KeysWaitForAClick::release()
{
    if (m_released)
        return;
    m_released = true;
    qApp->removeEventFilter(this);
    // Set on the shown window itself: the widget's flags set anew would hide it.
    m_window->overrideWindowFlags(m_window->windowFlags() & ~Qt::WindowDoesNotAcceptFocus);
    if (QWindow *shown = m_window->windowHandle())
        shown->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    Q_EMIT released();
}

bool KeysWaitForAClick::isInWindow(QObject *object) const
{
    if (object->isWidgetType())
        return static_cast<QWidget *>(object)->window() == m_window;
    return object->isWindowType() && object == m_window->windowHandle();
}

bool KeysWaitForAClick::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        if (isInWindow(watched) && !m_clicked) {
            m_clicked = true;
            release();
            m_window->activateWindow();
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!isInWindow(watched))
        return false;
    // Taken as the widget's own, the key triggers no shortcut (a button's mnemonic) and comes
    // back as a key press, dropped here too.
    if (type == QEvent::ShortcutOverride)
        event->accept();
    return true;
}

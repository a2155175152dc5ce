#include "KeysIgnoredAtFirst.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

KeysIgnoredAtFirst::KeysIgnoredAtFirst(QWidget *window,
                                       std::chrono::milliseconds duration,
                                       Clock clock)
    : QObject(window)
    , m_window(window)
    , m_duration(duration)
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
    setObjectName(QStringLiteral("keysIgnoredAtFirst"));
    // Keys go to the widget with the focus inside the window, which only the application sees
    // them reach.
    qApp->installEventFilter(this);
}

KeysIgnoredAtFirst::~KeysIgnoredAtFirst()
{
    qApp->removeEventFilter(this);
}

bool KeysIgnoredAtFirst::isInWindow(QObject *object) const
{
    if (object->isWidgetType())
        return static_cast<QWidget *>(object)->window() == m_window;
    return object->isWindowType() && object == m_window->windowHandle();
}

bool KeysIgnoredAtFirst::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate) {
        if (watched == m_window && !m_keyboardSince)
            m_keyboardSince = m_clock();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!isInWindow(watched))
        return false;
    if (m_keyboardSince && m_clock() - *m_keyboardSince >= m_duration)
        return false;
    // Taken as the widget's own, the key triggers no shortcut (a button's mnemonic) and comes
    // back as a key press, dropped here too.
    if (type == QEvent::ShortcutOverride)
        event->accept();
    return true;
}

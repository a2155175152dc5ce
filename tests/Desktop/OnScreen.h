#pragma once

#include "GlobalShortcuts/KeyboardClient.h"
#include "WindowManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace QuillstemTest {

inline xcb_window_t windowOf(const QWidget *widget)
{
    return xcb_window_t(widget->windowHandle()->winId());
}

// Whether the window manager has put the window where Qt has it, its size included: until then
// a click aimed from Qt's geometry lands where the window was, beside what it was aimed at.
inline bool isWhereQtHasIt(WindowManager &windowManager, const QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const xcb_window_t id = windowOf(window);
    return windowManager.isMapped(id) && windowManager.position(id) == window->mapToGlobal(QPoint())
            && windowManager.size(id) == window->size();
}

// Where the window is as the window manager and Qt each have it, for a failure's message.
inline QString describePlace(WindowManager &windowManager, const QWidget *window)
{
    const xcb_window_t id = windowOf(window);
    const QPoint placed = windowManager.position(id);
    const QSize size = windowManager.size(id);
    const QPoint own = window->mapToGlobal(QPoint());
    return QStringLiteral("0x%1 mapped %2, at %3,%4 %5x%6 on the screen, at %7,%8 %9x%10 in Qt")
            .arg(id, 0, 16)
            .arg(windowManager.isMapped(id))
            .arg(placed.x())
            .arg(placed.y())
            .arg(size.width())
            .arg(size.height())
            .arg(own.x())
            .arg(own.y())
            .arg(window->width())
            .arg(window->height());
}

// The key a person presses for the character: a Tab for "\t", Return for "\r".
inline xcb_keysym_t keyFor(QChar character)
{
    if (character == u'\t')
        return XK_Tab;
    if (character == u'\r')
        return XK_Return;
    return xcb_keysym_t(character.unicode());
}

// Types the text as a person at the keyboard does: each key goes to the window the X server
// gives the keyboard to.
inline void type(KeyboardClient &keyboard, const QString &text)
{
    for (const QChar character : text)
        keyboard.tap(keyFor(character));
    keyboard.sync();
}

// Types the text as a person does who goes on typing after a click or a shortcut without
// waiting to see where the keyboard went: a key at a time, a person's gap between keys, while
// our application handles what comes meanwhile.
inline void typeAtAPersonsPace(KeyboardClient &keyboard, const QString &text)
{
    constexpr int gapBetweenKeysMs = 120;
    for (const QChar character : text) {
        keyboard.tap(keyFor(character));
        keyboard.sync();
        QTest::qWait(gapBetweenKeysMs);
    }
}

// A click as a person makes it: the button held a moment, as a finger does, while our
// application handles what comes meanwhile.
inline void clickAtAPersonsPace(KeyboardClient &keyboard, QPoint point)
{
    constexpr int buttonHeldMs = 150;
    keyboard.pressButton(point.x(), point.y());
    QTest::qWait(buttonHeldMs);
    keyboard.releaseButton();
}

// The keys the text is typed with, as a window that gets them sees them.
inline QList<xcb_keycode_t> keysOf(const KeyboardClient &keyboard, const QString &text)
{
    QList<xcb_keycode_t> keys;
    for (const QChar character : text)
        keys.append(keyboard.code(keyFor(character)));
    return keys;
}

// Another program's place off the middle of the screen, where our panel and questions come up.
inline QRect besideThePanel()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return QRect(area.topLeft() + QPoint(20, 20), QSize(240, 160));
}

// The panel as the window manager keeps it, for a failure's message.
inline QString describePanel(WindowManager &windowManager, const QWidget *panel)
{
    const xcb_window_t window = windowOf(panel);
    const QPoint position = windowManager.position(window);
    return QStringLiteral("panel mapped %1, above %2, asks for attention %3, at %4,%5 (its own "
                          "view: %6,%7, framed at %8,%9)")
            .arg(windowManager.isMapped(window))
            .arg(windowManager.staysAbove(window))
            .arg(windowManager.asksForAttention(window))
            .arg(position.x())
            .arg(position.y())
            .arg(panel->geometry().x())
            .arg(panel->geometry().y())
            .arg(panel->frameGeometry().x())
            .arg(panel->frameGeometry().y());
}

} // namespace QuillstemTest

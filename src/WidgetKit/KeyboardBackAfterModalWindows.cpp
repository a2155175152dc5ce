#include "KeyboardBackAfterModalWindows.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr char installedName[] = "quillstemKeyboardBackAfterModalWindows";

// The window the closed one was opened over: its parent's, else its transient parent's.
QWidget *ownerOf(const QWidget *window)
{
    if (window->parentWidget())
        return window->parentWidget()->window();
    const QWindow *parent
            = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
    if (!parent)
        return nullptr;
    for (QWidget *candidate : QApplication::topLevelWidgets()) {
        if (candidate->windowHandle() == parent)
            return candidate;
    }
    return nullptr;
}

} // namespace

void KeyboardBackAfterModalWindows::install()
{
    if (!qApp
        || qApp->findChild<QObject *>(QLatin1String(installedName), Qt::FindDirectChildrenOnly))
        return;
    new KeyboardBackAfterModalWindows(qApp);
}

KeyboardBackAfterModalWindows::KeyboardBackAfterModalWindows(QObject *application)
    : QObject(application)
{
    setObjectName(QLatin1String(installedName));
    application->installEventFilter(this);
}

bool KeyboardBackAfterModalWindows::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate)
        return false;
    if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (type == QEvent::WindowActivate) {
        m_lastWithKeyboard = window;
        return false;
    }
    if (!window->isModal())
        return false;
    QWidget *active = QApplication::activeWindow();
    if (type == QEvent::Show) {
        // A window shown again while up keeps the one it came over.
        if (!m_cameFrom.contains(window)) {
            CameFrom cameFrom;
            if (active != window)
                cameFrom.window = active;
            cameFrom.elsewhere = active == nullptr;
            m_cameFrom.insert(window, cameFrom);
        }
        return false;
    }
    const CameFrom cameFrom = m_cameFrom.take(window);
    // Closed by the user, from the keyboard or a click in it, it had the keyboard; Qt lets it go
    // as it hides, before this hears of it. One closed while the user was in another program
    // leaves the keyboard there.
    if (active != window && !(active == nullptr && m_lastWithKeyboard == window))
        return false;
    // Once the hiding is done: the application's modal windows then lack it.
    QTimer::singleShot(0, this, [this, closed = QPointer<QWidget>(window), cameFrom] {
        giveKeyboardBelow(closed, cameFrom);
    });
    return false;
}

void KeyboardBackAfterModalWindows::giveKeyboardBelow(QPointer<QWidget> closed,
                                                      const CameFrom &cameFrom)
{
    if (closed && closed->isVisible())
        return;
    QWidget *below = QApplication::activeModalWidget();
    if (below == closed || (below && !below->isVisible()))
        below = nullptr;
    if (!below && cameFrom.window && cameFrom.window->isVisible())
        below = cameFrom.window;
    // The user was in another program: the window it was raised over, the failed panel among
    // them, is not where they were typing.
    if (!below && cameFrom.elsewhere)
        return;
    if (!below && closed)
        below = ownerOf(closed);
    if (!below || !below->isVisible())
        return;
    // Asked even when Qt already names it active: the window manager may have left its focus on
    // the closed window, or given it to another of ours.
    below->activateWindow();
}

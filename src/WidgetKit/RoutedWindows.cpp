/*
 * Helpers that decide which top-level widgets count as user windows and which modal window blocks
 * a given one. widgetOf maps a native window back to its top-level widget by a linear search.
 * routedWindowOf accepts either kind of event receiver. blockingModal starts from Qt's active
 * modal widget and, for a window-modal one, walks up its parent windows.
 */
#include "RoutedWindows.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <QLatin1String>

namespace RoutedWindows {

bool isRouted(const QWidget *window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
        return false;
    if (window->windowFlags().testAnyFlags(Qt::BypassWindowManagerHint
                                           | Qt::X11BypassWindowManagerHint))
        return false;
    // Docked in the tray, a tray icon's window is no window of the user's.
    return window->objectName() != QLatin1String("QSystemTrayIconSys");
}

QWidget *widgetOf(const QObject *handle)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowHandle() == handle)
            return window;
    }
    return nullptr;
}

QWidget *routedWindowOf(QObject *receiver)
{
    QWidget *window = nullptr;
    if (receiver->isWidgetType())
        window = static_cast<QWidget *>(receiver)->window();
    else if (receiver->isWindowType())
        window = widgetOf(receiver);
    return isRouted(window) ? window : nullptr;
}

QWidget *blockingModal(const QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!isRouted(window) || !modal || modal == window || modal->isAncestorOf(window)
        || !isRouted(modal))
        return nullptr;
    // Application-modal: it blocks every routed window except itself and the windows it is an
    // ancestor of.
    if (modal->windowModality() != Qt::WindowModal)
        return modal;
    // A window-modal one blocks only the windows it stands over.
    for (QWidget *parent = modal->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent->window() == window)
            return modal;
        // Jumps to the parent's top-level window, so the loop climbs window by window: modal, its
        // parent window, then that window's parent window.
        parent = parent->window();
    }
    return nullptr;
}

bool isExposed(const QWidget *window)
{
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

} // namespace RoutedWindows

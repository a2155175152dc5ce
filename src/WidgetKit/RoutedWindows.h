#pragma once

class QObject;
class QWidget;

// Which of our windows the keyboard router decides the keyboard of, and how Qt's modality stands
// between them: the router's reading of Qt's windows, apart from its decisions.
namespace RoutedWindows {

// The windows whose keyboard is ours to decide: not menus, tool tips or the tray's own window.
bool isRouted(const QWidget *window);
// The top-level widget whose native window that is, if any.
QWidget *widgetOf(const QObject *handle);
// The routed window an event's receiver belongs to, a widget or its native window.
QWidget *routedWindowOf(QObject *receiver);
// The routed modal window of ours that blocks that one, if any: Qt delivers nothing to a blocked
// window and passes its activation on to the modal.
QWidget *blockingModal(const QWidget *window);
// Shown, and on screen as the window manager has it.
bool isExposed(const QWidget *window);

} // namespace RoutedWindows

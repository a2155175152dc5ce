#pragma once

#include "GlobalShortcuts/KeyboardClient.h"
#include "OnScreen.h"
#include "OtherProgram.h"
#include "Views/Form/ConfigurationDisclosureSection.h"
#include "Views/Form/MultilineEntryField.h"
#include "WidgetKit/KeyboardRouter.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace QuillstemTest {

// Every key the user typed that reached a window of ours: which window, and whether it acted
// there. A key reaches our window before any widget of it, and the keyboard router decides there;
// installed after the router, this looks first.
class KeysReachingOurs : public QObject
{
public:
    struct Reached
    {
        QString window;
        int key = 0;
        bool acted = false;
    };

    KeysReachingOurs() { qApp->installEventFilter(this); }
    ~KeysReachingOurs() override { qApp->removeEventFilter(this); }

    const QList<Reached> &keys() const { return m_keys; }

    // Those dropped, for a failure's message; empty when every key acted.
    QString dropped() const
    {
        QStringList dropped;
        for (const Reached &each : m_keys) {
            if (!each.acted)
                dropped.append(QKeySequence(each.key).toString() + u" in "_qs + each.window);
        }
        return dropped.join(u", "_qs);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWindowType())
            return false;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->windowHandle() == watched) {
                m_keys.append({window->objectName(),
                               static_cast<QKeyEvent *>(event)->key(),
                               KeyboardRouter::instance()->keyActs(
                                       window, static_cast<QKeyEvent *>(event))});
                break;
            }
        }
        return false;
    }

private:
    QList<Reached> m_keys;
};

// The user's terminal up and clicked into, as each row starts: empty, or why it is not.
inline QString userInTheTerminal(WindowManager &windowManager, OtherProgram &terminal)
{
    if (!(windowManager.roundTrip()
          && waitUntil([&] { return windowManager.isMapped(terminal.window()); })))
        return QStringLiteral("the terminal never came up");
    if (!terminal.takeKeyboard(OtherProgram::Activation::click))
        return QStringLiteral("the terminal never got the keyboard: ") + terminal.whyNot();
    if (!windowManager.userIsIn(terminal.window()))
        return QStringLiteral("the terminal had the keyboard, but not as the window manager and Qt "
                              "have it: ")
                + windowManager.describeKeyboard();
    return {};
}

// Whether the window has the keyboard as the X server, the window manager and Qt each have it.
inline bool hasTheKeyboard(WindowManager &windowManager, const QWidget *window)
{
    return window->isVisible() && QApplication::activeWindow() == window
            && windowManager.activeWindow() == windowOf(window)
            && windowManager.focusWindow() == windowOf(window);
}

// Scrolls the form until the whole widget shows, as the user does before clicking it.
inline bool scrolledIntoView(QScrollArea *scroll, QWidget *widget)
{
    return waitUntil([&] {
        // Where it lies once the form has taken in a section opened a moment ago.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        scroll->ensureWidgetVisible(widget, 0, 0);
        const QRect shown(widget->mapTo(scroll->viewport(), QPoint()), widget->size());
        return widget->isVisible() && scroll->viewport()->rect().contains(shown);
    });
}

// The user opens Launch Options in the configuration window and clicks into Additional
// Arguments; none when it cannot be reached.
inline QPlainTextEdit *clickIntoTheArguments(KeyboardClient &keyboard, QWidget *window)
{
    auto *section
            = window->findChild<ConfigurationDisclosureSection *>(u"configurationLaunchSection"_qs);
    auto *field = window->findChild<MultilineEntryField *>(u"configurationArgumentsField"_qs);
    auto *scroll = window->findChild<QScrollArea *>(u"configurationFormScroll"_qs);
    auto *header = section ? section->findChild<QWidget *>(u"disclosureHeader"_qs) : nullptr;
    if (!field || !scroll || !header)
        return nullptr;
    if (!section->isExpanded()) {
        if (!scrolledIntoView(scroll, header))
            return nullptr;
        clickAtAPersonsPace(keyboard, header->mapToGlobal(header->rect().center()));
        if (!waitUntil([&] { return section->isExpanded(); }))
            return nullptr;
    }
    QPlainTextEdit *editor = field->editor();
    if (!scrolledIntoView(scroll, editor))
        return nullptr;
    clickAtAPersonsPace(keyboard, editor->mapToGlobal(editor->rect().center()));
    return waitUntil([&] { return editor->hasFocus(); }) ? editor : nullptr;
}

} // namespace QuillstemTest

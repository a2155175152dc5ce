#include "PanelsBelowWhileShown.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {

// How many hold the panel below, kept on the panel itself.
constexpr char holdersProperty[] = "quillstemHeldBelow";

int holders(const QWidget *panel)
{
    return panel->property(holdersProperty).toInt();
}

} // namespace

PanelsBelowWhileShown::PanelsBelowWhileShown(QWidget *window, const QList<QWidget *> &panels)
    : QObject(window)
    , m_window(window)
{
    setObjectName(name());
    for (QWidget *panel : panels) {
        if (QWindow *handle = panel->windowHandle()) {
            handle->setFlag(Qt::WindowStaysOnTopHint, false);
            panel->setProperty(holdersProperty, holders(panel) + 1);
            m_panels.append(panel);
        }
    }
    window->installEventFilter(this);
}

PanelsBelowWhileShown::~PanelsBelowWhileShown()
{
    restore();
}

bool PanelsBelowWhileShown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Hide) {
        const bool hadKeyboard = QApplication::activeWindow() == m_window;
        const QList<QPointer<QWidget>> panels = m_panels;
        restore();
        if (hadKeyboard) {
            // Once the hiding is done: the application's list of modal windows then lacks it.
            QTimer::singleShot(
                    0, qApp, [hidden = m_window, panels] { giveKeyboardBelow(hidden, panels); });
        }
        deleteLater();
    }
    return false;
}

void PanelsBelowWhileShown::giveKeyboardBelow(QPointer<QWidget> hidden,
                                              QList<QPointer<QWidget>> panels)
{
    if (!hidden || hidden->isVisible())
        return;
    QWidget *below = QApplication::activeModalWidget();
    if (!below || below == hidden) {
        below = hidden->parentWidget() ? hidden->parentWidget()->window() : nullptr;
        if (!below && hidden->windowHandle() && hidden->windowHandle()->transientParent()) {
            const QWindow *parent = hidden->windowHandle()->transientParent();
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->windowHandle() == parent)
                    below = window;
            }
        }
    }
    if (!below || !below->isVisible())
        return;
    QWidget *active = QApplication::activeWindow();
    const bool keyboardTaken = active && active != hidden && active->isVisible()
            && !panels.contains(QPointer<QWidget>(active));
    if (active == below || keyboardTaken)
        return;
    below->activateWindow();
}

void PanelsBelowWhileShown::restore()
{
    for (const QPointer<QWidget> &panel : std::as_const(m_panels)) {
        if (!panel)
            continue;
        const int left = holders(panel) - 1;
        panel->setProperty(holdersProperty, left > 0 ? QVariant(left) : QVariant());
        // The panel's own flags say whether it stays above when nothing holds it below.
        if (left <= 0 && panel->windowHandle()
            && panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            panel->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
    }
    m_panels.clear();
}

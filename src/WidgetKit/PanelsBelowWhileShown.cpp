/*
 * Takes the stay-on-top flag off each given panel's native window while a window is shown. It
 * counts holders in a dynamic property on each panel so that overlapping holders stack. restore
 * runs on the window's hide or on destruction. It lowers each count and turns the flag back on at
 * zero, but only for panels whose own widget flags ask to stay on top.
 */
#include "PanelsBelowWhileShown.h"

#include <QEvent>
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
        // A panel with no native window yet is neither lowered nor counted, so restore leaves it
        // alone too.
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
        restore();
        deleteLater();
    }
    return false;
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
    // Cleared so that the destructor after a hide does not release the same panels a second time.
    m_panels.clear();
}

/*
 * Owns the tab selection and the SettingsView, the window itself. The window is sized once and not
 * deleted on close, so it and the chosen pane persist between showings. showWindow reapplies the
 * selection, shows the window through the keyboard router with a callback that centres it, and
 * then schedules the focus clearing again.
 */
#include "SettingsWindowController.h"

#include "WidgetKit/KeyboardRouter.h"
#include "WidgetKit/PaneLayout.h"
#include "WidgetKit/WindowPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace {

// Nothing is focused when the window opens, so typing goes nowhere until the user chooses.
void clearFocusSoon(QWidget *window)
{
    // A zero-delay timer defers the call until the event loop runs after the show. The QPointer
    // skips it if the window has been deleted by then.
    QTimer::singleShot(0, window, [window = QPointer<QWidget>(window)] {
        if (window)
            window->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace

SettingsWindowController::SettingsWindowController(SettingsWindowModels models,
                                                   SettingsPaneTable panes)
    : m_selection(std::make_unique<SettingsTabSelection>())
    , m_window(std::make_unique<SettingsView>(
              std::move(models), m_selection.get(), std::move(panes)))
{
    m_window->setWindowTitle(QStringLiteral("Quillstem Settings"));
    m_window->setMinimumSize(int(PaneLayout::minimumWindowWidth),
                             int(PaneLayout::minimumWindowHeight));
    m_window->resize(int(PaneLayout::windowWidth), int(PaneLayout::windowHeight));
    // Closing only hides the window; the unique_ptr stays its sole owner.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setFocusPolicy(Qt::NoFocus);
    clearFocusSoon(m_window.get());
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::showWindow()
{
    SettingsView *window = m_window.get();
    window->showSelectedTab();
    KeyboardRouter::instance()->show(window,
                                     [window] { WindowPlacement::centreOnActiveScreen(window); });
    clearFocusSoon(window);
}

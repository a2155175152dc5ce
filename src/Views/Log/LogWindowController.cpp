#include "LogWindowController.h"

#include "ViewModels/Log/LogWindowModel.h"
#include "Views/Log/LogView.h"
#include "WidgetKit/KeyboardRouter.h"
#include "WidgetKit/WindowPlacement.h"

#include <QAction>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

LogWindowController::LogWindowController(std::unique_ptr<LogWindowModel> model)
    : m_model(std::move(model))
    , m_window(std::make_unique<QWidget>(nullptr, Qt::Window))
    , m_view(new LogView(m_model.get()))
{
    m_window->setObjectName(QStringLiteral("logWindow"));
    m_window->setWindowTitle(QStringLiteral("Quillstem Build Log"));
    m_view->setObjectName(QStringLiteral("logView"));
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The window can never become smaller than its content allows.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // Escape puts the window away as its close button does; Ctrl+W comes with the main menu.
    auto *close = new QAction(m_window.get());
    close->setObjectName(QStringLiteral("logWindowCloseAction"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(close, &QAction::triggered, m_window.get(), &QWidget::close);
    m_window->addAction(close);
    m_window->resize(initialWidth, initialHeight);
}

LogWindowController::~LogWindowController() = default;

void LogWindowController::place()
{
    // First shown centred on the active screen; later where the user left it. Either way never
    // under a progress panel, which stays above every window and would hide the log it offers.
    QRect area = WindowPlacement::availableArea(m_window.get());
    QRect frame = m_window->frameGeometry();
    if (!m_placed) {
        if (const QScreen *screen = WindowPlacement::activeScreen(m_window.get()))
            area = screen->availableGeometry();
        frame.moveCenter(area.center());
        frame = WindowPlacement::keptInside(frame, area);
        m_placed = true;
    }
    WindowPlacement::placeClearOfFloatingPanels(m_window.get(), frame, area);
}

void LogWindowController::showWindow()
{
    const bool wasVisible = m_window->isVisible();
    // Placed once shown, when its frame is known.
    KeyboardRouter::instance()->show(m_window.get(), [this, wasVisible] {
        if (!wasVisible)
            place();
    });
}

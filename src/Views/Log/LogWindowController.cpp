#include "LogWindowController.h"

#include "ViewModels/Log/LogWindowModel.h"
#include "Views/Log/LogView.h"

#include <QGuiApplication>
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
    m_window->resize(initialWidth, initialHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

LogWindowController::~LogWindowController() = default;

void LogWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

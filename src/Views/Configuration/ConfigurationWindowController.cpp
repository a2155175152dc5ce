#include "Views/Configuration/ConfigurationWindowController.h"

#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Configuration/ConfigurationRunControlModel.h"
#include "Views/Configuration/ConfigurationDetailHeader.h"
#include "Views/Configuration/ConfigurationDetailView.h"
#include "Views/Configuration/ConfigurationView.h"
#include "WidgetKit/KeyboardRouter.h"
#include "WidgetKit/WindowPlacement.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

namespace {

bool isTextEditor(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
            || qobject_cast<const QTextEdit *>(widget)
            || qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

ConfigurationWindowController::ConfigurationWindowController(
        std::unique_ptr<ConfigurationEditorModel> model,
        std::unique_ptr<ConfigurationRunControlModel> runControl,
        UserDefaults *defaults,
        Actions actions)
    : m_model(std::move(model))
    , m_runControl(std::move(runControl))
    , m_frame(defaults, autosaveName())
    , m_window(std::make_unique<ConfigurationView>(
              m_model.get(), m_runControl.get(), std::move(actions.showSettings)))
{
    m_window->setWindowTitle(QStringLiteral("Quillstem Configuration"));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->resize(contentWidth, contentHeight);
    m_window->installEventFilter(this);
    if (actions.manageSimulators) {
        connect(m_window->detail(),
                &ConfigurationDetailView::manageSimulatorsRequested,
                this,
                [this, manage = std::move(actions.manageSimulators)] {
                    manage(m_model.get(), m_window.get());
                });
    }
}

ConfigurationWindowController::~ConfigurationWindowController()
{
    m_window->removeEventFilter(this);
}

void ConfigurationWindowController::setMenuBar(QMenuBar *menuBar)
{
    if (menuBar)
        m_window->layout()->setMenuBar(menuBar);
}

bool ConfigurationWindowController::restoreGeometry()
{
    m_restoredGeometry = true;
    const QByteArray stored = m_frame.geometry();
    return !stored.isEmpty() && m_window->restoreGeometry(stored);
}

void ConfigurationWindowController::showWindow()
{
    ConfigurationView *window = m_window.get();
    const bool wasVisible = window->isVisible();
    const bool firstShow = !m_restoredGeometry;
    const bool remembered = firstShow && restoreGeometry();
    // In front with the keyboard, or, brought up by a run the global shortcut could not start,
    // above without it until clicked: as what brought it up says.
    KeyboardRouter::instance()->show(window, [&] {
        // Placed once shown, when its frame is known: a frame remembered on a larger screen, like
        // the 960 by 700 one it is made with, is made to fit the screen it opens on, so that its
        // Run and Save bar stays in reach.
        if (firstShow) {
            if (remembered)
                WindowPlacement::fitOnScreen(window);
            else
                WindowPlacement::centreOnActiveScreen(window);
        }
    });
    m_model->start();
    if (wasVisible)
        return;
    // The user clicks into a field to edit it; a window brought up from hidden edits nothing.
    QTimer::singleShot(0, this, [window = QPointer<QWidget>(window)] {
        if (!window)
            return;
        QWidget *focused = window->focusWidget();
        if (focused && isTextEditor(focused))
            focused->clearFocus();
    });
}

void ConfigurationWindowController::writePendingEdits()
{
    ConfigurationDetailHeader *header = m_window->detail()->header();
    if (header->session().isEditing())
        header->commitNameEdit();
    m_model->flushPendingSave();
}

bool ConfigurationWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Closing only hides the window: what the autosave still waits for is stored now.
    if (watched == m_window.get() && event->type() == QEvent::Hide)
        m_model->flushPendingSave();
    if (watched == m_window.get() && m_frame.remembers() && m_restoredGeometry
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move
            || event->type() == QEvent::Hide)) {
        if (m_window->isVisible() || event->type() == QEvent::Hide)
            m_frame.setGeometry(m_window->saveGeometry());
    }
    return QObject::eventFilter(watched, event);
}

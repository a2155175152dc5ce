#include "OnboardingWindowController.h"

#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Onboarding/OnboardingFlowModel.h"
#include "Views/Onboarding/OnboardingView.h"
#include "WidgetKit/KeyboardRouter.h"
#include "WidgetKit/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

OnboardingWindowController::OnboardingWindowController(
        std::unique_ptr<ConfigurationEditorModel> editorModel,
        std::function<void()> completionAction,
        bool reduceMotion)
    : m_flowModel(std::make_unique<OnboardingFlowModel>())
    , m_editorModel(std::move(editorModel))
    , m_completionAction(std::move(completionAction))
{
    QPointer<OnboardingWindowController> self(this);
    m_window = std::make_unique<OnboardingView>(
            m_flowModel.get(),
            m_editorModel.get(),
            [self] {
                if (self)
                    self->finish();
            },
            reduceMotion);
    m_window->setWindowTitle(windowTitle());
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                             | Qt::WindowCloseButtonHint);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->installEventFilter(this);
    // A quit closes every window: the guard lets it through.
    qApp->installEventFilter(this);
}

OnboardingWindowController::~OnboardingWindowController()
{
    if (qApp)
        qApp->removeEventFilter(this);
    m_window->removeEventFilter(this);
}

void OnboardingWindowController::showWindow()
{
    // Shown again, the application is not quitting after all.
    m_applicationIsQuitting = false;
    OnboardingView *window = m_window.get();
    KeyboardRouter::instance()->show(window,
                                     [window] { WindowPlacement::centreOnActiveScreen(window); });
}

void OnboardingWindowController::replay()
{
    m_window->changeWithoutAnimation([this] {
        m_flowModel->setConfiguredProjectName(std::nullopt);
        m_flowModel->setStep(OnboardingStep::welcome);
    });
    m_permitsDismissal = false;
    m_didFinish = false;
    // Always a new draft, so that nothing done in the walkthrough edits a saved configuration.
    // The editor starts first: started afterwards, its discovery would load the active
    // configuration over the draft.
    m_editorModel->start();
    m_editorModel->newDraft();
    showWindow();
}

void OnboardingWindowController::finish()
{
    if (m_didFinish)
        return;
    m_didFinish = true;
    m_permitsDismissal = true;
    // Hidden, not closed: the program's own close asks no guard.
    m_window->hide();
    if (m_completionAction)
        m_completionAction();
}

bool OnboardingWindowController::allowsClose()
{
    if (m_permitsDismissal || m_applicationIsQuitting || QCoreApplication::closingDown())
        return true;
    m_window->changeWithSpring({0.3, 0.85}, [this] { m_flowModel->skipSetup(); });
    // The user's own close, in the window: it stays in front with the keyboard.
    KeyboardRouter::instance()->show(m_window.get());
    return false;
}

bool OnboardingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit) {
        m_applicationIsQuitting = true;
        QTimer::singleShot(0, this, [this] { m_applicationIsQuitting = false; });
    } else if (watched == m_window.get() && event->type() == QEvent::Close) {
        if (!allowsClose()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

#pragma once

#include "Views/Onboarding/OnboardingWindowControlling.h"

#include <QObject>

#include <functional>
#include <memory>

class ConfigurationEditorModel;
class OnboardingFlowModel;
class OnboardingView;

// The one onboarding window of the process, its flow and its own editing model, built on first
// need and kept until the process ends: finishing hides the window, and a later show finds the
// flow where it was left. Until the walkthrough has finished, the user cannot close the window:
// a close on the first three pages moves to the menu-bar reminder instead (on ready and the
// reminder it changes nothing), and the window stays in front. Quitting the application is never
// held up. Finishing, from the ready page or the reminder alike, hides the window and calls the
// completion action once; only replay() arms it again.
class OnboardingWindowController final : public QObject, public OnboardingWindowControlling
{
    Q_OBJECT

public:
    // The editing model is the controller's for its whole life.
    OnboardingWindowController(std::unique_ptr<ConfigurationEditorModel> editorModel,
                               std::function<void()> completionAction,
                               bool reduceMotion);
    ~OnboardingWindowController() override;

    // Centred on the screen in use and in front; again when it is already showing.
    void showWindow() override;
    void replay() override;

    OnboardingFlowModel *flowModel() const { return m_flowModel.get(); }
    ConfigurationEditorModel *editorModel() const { return m_editorModel.get(); }
    OnboardingView *window() const { return m_window.get(); }
    bool permitsDismissal() const { return m_permitsDismissal; }
    bool didFinish() const { return m_didFinish; }

    static QString windowTitle() { return QStringLiteral("Welcome to Quillstem"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish();
    // Answers whether the user's close may go ahead.
    bool allowsClose();

    std::unique_ptr<OnboardingFlowModel> m_flowModel;
    std::unique_ptr<ConfigurationEditorModel> m_editorModel;
    std::function<void()> m_completionAction;
    bool m_permitsDismissal = false;
    bool m_didFinish = false;
    // Between the application's quit request and the next turn of the event loop.
    bool m_applicationIsQuitting = false;
    std::unique_ptr<OnboardingView> m_window;
};

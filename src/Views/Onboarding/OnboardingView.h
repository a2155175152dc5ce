#pragma once

#include "ViewModels/Onboarding/OnboardingStep.h"
#include "ViewModels/Onboarding/SpringMotion.h"
#include "Views/Onboarding/OnboardingPageArea.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ConfigurationEditorModel;
class OnboardingBackdrop;
class OnboardingFlowModel;
class OnboardingProgressDots;
class QPushButton;

// The onboarding window's content, 860 × 640 wherever the screen has room for it: the current
// page over the backdrop, scrolling on a screen too small for it, and a footer with Back and
// "Skip for Now", the progress dots and the primary button. It turns the
// flow's step into a page (a new page for every change of step), moves the flow forward and
// back, saves the first configuration through the editing model on the setup step, and calls the
// finish action on the last two. The editing model starts when the view first comes on screen,
// so Xcode is usually found before the user reaches setup.
class OnboardingView : public QWidget
{
    Q_OBJECT

public:
    OnboardingView(OnboardingFlowModel *flowModel,
                   ConfigurationEditorModel *editorModel,
                   std::function<void()> finishAction,
                   bool reduceMotion,
                   QWidget *parent = nullptr);

    // Changes to the flow made inside `change` bring their page in on the spring, or at once
    // without one. Changes made outside any of these show at once.
    void changeWithSpring(SpringMotion spring, const std::function<void()> &change);
    void changeWithoutAnimation(const std::function<void()> &change);

    OnboardingStep shownStep() const { return m_shownStep; }
    QWidget *currentPage() const { return m_pageArea->page(); }
    OnboardingTransitionEdge transitionEdge() const { return m_transitionEdge; }
    OnboardingPageArea *pageArea() const { return m_pageArea; }
    // The setup's configuration was stored and is being written; the flow waits for it.
    bool isFinishingSetup() const { return m_isFinishingSetup; }

    // Parts, by object name: "onboardingBack", "onboardingSkip", "onboardingPrimary" and
    // "onboardingProgressDots" (with its slot "onboardingProgressSlot").
    QPushButton *backButton() const { return m_back; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *primaryButton() const { return m_primary; }
    OnboardingProgressDots *progressDots() const { return m_dots; }

    static constexpr int contentWidth = 860;
    static constexpr int contentHeight = 640;
    static constexpr int footerHeight = 70;
    static constexpr int dotsSlotWidth = 120;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *footer();
    QWidget *makePage(OnboardingStep step) const;
    void showStep();
    void refreshFooter();
    void back();
    void skip();
    void primary();
    // Stores the setup's configuration and, once it is on disk, goes on to the ready page.
    static QCoro::Task<> finishSetup(QPointer<OnboardingView> self);

    OnboardingFlowModel *m_flow;
    ConfigurationEditorModel *m_editor;
    std::function<void()> m_finishAction;
    bool m_reduceMotion;
    OnboardingTransitionEdge m_transitionEdge = OnboardingTransitionEdge::trailing;
    // The animation of the change under way: none shows its page at once.
    std::optional<SpringMotion> m_pendingSpring;
    OnboardingStep m_shownStep = OnboardingStep::welcome;
    // Another click meanwhile does nothing.
    bool m_isFinishingSetup = false;

    OnboardingBackdrop *m_backdrop;
    OnboardingPageArea *m_pageArea;
    QPushButton *m_back = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_primary = nullptr;
    OnboardingProgressDots *m_dots = nullptr;
};

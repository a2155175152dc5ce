#pragma once

#include "EditorFixture.h"
#include "ViewModels/Onboarding/OnboardingFlowModel.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindowController.h"

#include <QPushButton>
#include <QTest>

#include <memory>

// The onboarding window over a real store in a temporary folder and scripted toolchain
// services, with still frames, and a completion action that counts its calls.
struct OnboardingFixture : EditorFixture
{
    int completions = 0;
    std::unique_ptr<OnboardingWindowController> controller = makeController();

    std::unique_ptr<OnboardingWindowController> makeController()
    {
        return std::make_unique<OnboardingWindowController>(
                makeEditor(), [this] { ++completions; }, true);
    }

    OnboardingView *window() const { return controller->window(); }
    OnboardingFlowModel *flow() const { return controller->flowModel(); }
    ConfigurationEditorModel *editor() const { return controller->editorModel(); }

    template<typename Widget = QWidget>
    Widget *find(const QString &objectName) const
    {
        return window()->findChild<Widget *>(objectName);
    }
    bool shows(const QString &objectName) const
    {
        QWidget *widget = find(objectName);
        return widget && widget->isVisibleTo(window());
    }

    // Shown, with the editor's first discovery done.
    OnboardingWindowController &open()
    {
        controller->showWindow();
        settle(*editor());
        return *controller;
    }

    // Clicks a footer button and lets the page change settle.
    void click(QPushButton *button) const
    {
        QTest::mouseClick(button, Qt::LeftButton);
        settleSetup();
    }
    // The setup's configuration written, when a click stored one, and the page change settled.
    void settleSetup() const
    {
        QuillstemTest::waitUntil([this] { return !window()->isFinishingSetup(); });
        window()->pageArea()->finishTransition();
    }
    void goTo(OnboardingStep step) const
    {
        window()->changeWithoutAnimation([&] { flow()->setStep(step); });
    }

    // Through the setup page to a saved first configuration and the ready page.
    bool completeSetup()
    {
        offerProject();
        goTo(OnboardingStep::setup);
        if (!chooseProject(*editor()) || !window()->primaryButton()->isEnabled())
            return false;
        click(window()->primaryButton());
        return flow()->step() == OnboardingStep::ready;
    }
};

#include "App/AppWindows.h"
#include "AppShellFixture.h"
#include "ViewModels/Onboarding/OnboardingFlowModel.h"
#include "Views/Onboarding/OnboardingPageArea.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "support/TestMain.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

// The onboarding window as the application builds it from its own table, with the other windows
// recorded: shown on a first launch, finished into the configuration window, replayed from the
// About pane's action.
class TestOnboardingRoute : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLaunchFinishingAndReplay();
};

void TestOnboardingRoute::firstLaunchFinishingAndReplay()
{
    // Still frames, as in the gallery; set for this test alone.
    qputenv("QUILLSTEM_REDUCE_MOTION", "1");
    const auto restore = qScopeGuard([] { qunsetenv("QUILLSTEM_REDUCE_MOTION"); });
    AppShellFixture fixture;
    std::shared_ptr<OnboardingWindowController> onboarding;
    AppEnvironment environment = fixture.environment();
    environment.windows.set(AppWindows::onboarding, [&](const WindowContext &context) {
        const std::shared_ptr<OnboardingWindowControlling> window
                = AppWindowTable::standard().build(AppWindows::onboarding, context);
        onboarding = std::dynamic_pointer_cast<OnboardingWindowController>(window);
        return window;
    });
    fixture.coordinator = std::make_unique<AppCoordinator>(
            &fixture.preferences, fixture.presence.controller(), environment);
    AppCoordinator *coordinator = fixture.coordinator.get();

    // A first launch with nothing configured.
    AppShellFixture::start(coordinator, true);
    QVERIFY(onboarding);
    OnboardingView *window = onboarding->window();
    QVERIFY(window->isVisible());
    QCOMPARE(onboarding->flowModel()->step(), OnboardingStep::welcome);

    // Skipped, then kept in the menu bar: recorded as completed, and the configuration window
    // opens.
    QTest::mouseClick(window->skipButton(), Qt::LeftButton);
    window->pageArea()->finishTransition();
    QTest::mouseClick(window->primaryButton(), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QVERIFY(fixture.preferences.hasCompletedOnboarding());
    QVERIFY(fixture.defaults.boolValue(QStringLiteral("onboarding.hasCompleted"), false));
    QCOMPARE(fixture.windows->eventsStartingWith("configuration shown").size(), 1);

    // "Replay Onboarding…" shows the same window from the start.
    coordinator->replayOnboarding();
    QVERIFY(window->isVisible());
    QCOMPARE(onboarding->flowModel()->step(), OnboardingStep::welcome);
    QVERIFY(!onboarding->didFinish());
}

QS_REGISTER_TEST(TestOnboardingRoute);
#include "tst_OnboardingRoute.moc"

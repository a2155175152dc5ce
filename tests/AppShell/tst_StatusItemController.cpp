#include "App/RunnerMenuController.h"
#include "App/StatusItemController.h"
#include "support/ConfigurationFixtures.h"
#include "support/TestMain.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

using namespace ConfigurationFixtures;

class TestStatusItemController : public QObject
{
    Q_OBJECT

private:
    static std::unique_ptr<StatusItemController> makeController(
            int *presses,
            bool showsStatusItem = false,
            StatusItemController::SymbolImage symbols = {})
    {
        return std::make_unique<StatusItemController>(
                [presses] { ++*presses; },
                std::make_unique<RunnerMenuController>(RunnerMenuController::Actions{}),
                showsStatusItem,
                std::move(symbols));
    }

private Q_SLOTS:
    void fourStates_data();
    void fourStates();
    void busyWinsOverAnUnavailableDestination();
    void stateIsPushedIntoTheMenuController();
    void pressesRunThePrimaryActionExceptTheSecondaryOne();
    void trayShowsSymbolAndTooltip();
    void missingSymbolShowsTheCharacter_data();
    void missingSymbolShowsTheCharacter();
};

void TestStatusItemController::fourStates_data()
{
    QTest::addColumn<RunnerActivity>("activity");
    QTest::addColumn<bool>("hasActiveConfiguration");
    QTest::addColumn<bool>("runnable");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("building") << RunnerActivity::building() << true << true << "stop.fill"
                              << "Stop current run"
                              << "Building";
    QTest::newRow("stopping, nothing active")
            << RunnerActivity::stopping() << false << false << "stop.fill"
            << "Stop current run"
            << "Stopping";
    QTest::newRow("idle, runnable") << RunnerActivity::idle() << true << true << "play.fill"
                                    << "Run active configuration"
                                    << "Quillstem is ready";
    QTest::newRow("failed, runnable")
            << RunnerActivity::failed("Build failed") << true << true << "play.fill"
            << "Run active configuration"
            << "Last run failed: Build failed";
    QTest::newRow("failed with a headline and the output after it")
            << RunnerActivity::failed(
                       "ContentView.swift:14:17: cannot find 'ItemRow' in scope\n\nCommand line "
                       "invocation:\n    /Applications/Xcode.app/Contents/Developer/usr/bin/"
                       "xcodebuild -project App.xcodeproj")
            << true << true << "play.fill"
            << "Run active configuration"
            << "Last run failed: ContentView.swift:14:17: cannot find 'ItemRow' in scope";
    const QString longMessage = QStringLiteral(
            "Models.swift:120:34: cannot convert value of type 'Binding<[Item]>' to expected "
            "argument type 'Binding<Set<Item.ID>>' in the call to 'List(_:selection:rowContent:)' "
            "of the sidebar");
    QTest::newRow("failed with a long headline")
            << RunnerActivity::failed(longMessage) << true << true << "play.fill"
            << "Run active configuration"
            << "Last run failed: Models.swift:120:34: cannot convert value of type "
               "'Binding<[Item]>' to expected argument type 'Binding<Set<Item.ID>>' in the call "
               "to\u2026";
    QTest::newRow("idle, not runnable")
            << RunnerActivity::idle() << true << false << "exclamationmark.triangle.fill"
            << "Choose a replacement for the unavailable destination"
            << "Quillstem \u2014 Destination Unavailable";
    QTest::newRow("idle, nothing active") << RunnerActivity::idle() << false << false << "play.fill"
                                          << "Set up Quillstem"
                                          << "Quillstem \u2014 Set Up a Project";
    QTest::newRow("failed, nothing active")
            << RunnerActivity::failed("x") << false << false << "play.fill"
            << "Set up Quillstem"
            << "Quillstem \u2014 Set Up a Project";
}

void TestStatusItemController::fourStates()
{
    QFETCH(RunnerActivity, activity);
    QFETCH(bool, hasActiveConfiguration);
    QFETCH(bool, runnable);
    QFETCH(QString, symbol);
    QFETCH(QString, description);
    QFETCH(QString, toolTip);

    const auto presentation
            = StatusItemController::buttonPresentation(activity, hasActiveConfiguration, runnable);
    QCOMPARE(presentation.symbolName, symbol);
    QCOMPARE(presentation.accessibilityDescription, description);
    QCOMPARE(presentation.toolTip, toolTip);
    QCOMPARE(presentation.fallbackTitle,
             activity.isBusy() ? QStringLiteral("\u25A0") : QStringLiteral("\u25B6"));
}

void TestStatusItemController::busyWinsOverAnUnavailableDestination()
{
    int presses = 0;
    auto controller = makeController(&presses);
    RunnerConfiguration unusable = configuration("Broken", placeholder());
    controller->update(RunnerActivity::running(), {unusable}, unusable.id, false);
    QVERIFY(controller->hasActiveConfiguration());
    QVERIFY(!controller->activeConfigurationIsRunnable());
    QCOMPARE(controller->buttonPresentation().symbolName, QStringLiteral("stop.fill"));
    QCOMPARE(controller->buttonPresentation().toolTip, QStringLiteral("App is running"));
}

void TestStatusItemController::stateIsPushedIntoTheMenuController()
{
    int presses = 0;
    auto controller = makeController(&presses);
    const RunnerConfiguration first = configuration("First");
    const RunnerConfiguration second = configuration("Second");

    // An id that names no saved configuration counts as none.
    controller->update(RunnerActivity::idle(), {first, second}, QUuid::createUuid(), true);
    QVERIFY(!controller->hasActiveConfiguration());
    QCOMPARE(controller->buttonPresentation().toolTip,
             QStringLiteral("Quillstem \u2014 Set Up a Project"));

    controller->update(RunnerActivity::building(), {first, second}, second.id, true);
    RunnerMenuController *menu = controller->menuController();
    QCOMPARE(menu->activity(), RunnerActivity::building());
    QCOMPARE(menu->configurations().size(), 2);
    QCOMPARE(menu->activeConfigurationID(), std::optional<QUuid>(second.id));
    QVERIFY(menu->hasLog());
    QCOMPARE(menu->activeConfiguration()->name, QStringLiteral("Second"));
}

void TestStatusItemController::pressesRunThePrimaryActionExceptTheSecondaryOne()
{
    int presses = 0;
    auto controller = makeController(&presses);
    // Also while stopping, and with nothing set up: the primary action decides.
    controller->update(RunnerActivity::stopping(), {}, std::nullopt, false);
    controller->handlePress(StatusItemController::Press::primary);
    QCOMPARE(presses, 1);
    controller->handlePress(StatusItemController::Press::secondary);
    QCOMPARE(presses, 1);
    QVERIFY(!controller->statusItem());
}

void TestStatusItemController::trayShowsSymbolAndTooltip()
{
    int presses = 0;
    auto controller = makeController(&presses, true);
    QSystemTrayIcon *tray = controller->statusItem();
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), QStringLiteral("Quillstem \u2014 Set Up a Project"));
    QVERIFY(controller->isShowingSymbolImage());
    QVERIFY(!tray->icon().isNull());
    QCOMPARE(tray->contextMenu(), controller->statusMenu());

    const RunnerConfiguration active = configuration("App");
    controller->update(RunnerActivity::launching(), {active}, active.id, true);
    QCOMPARE(tray->toolTip(), QStringLiteral("Launching"));

    // The menu is built when it is about to open, from the state pushed last.
    Q_EMIT controller->statusMenu()->aboutToShow();
    const QList<QAction *> actions = controller->statusMenu()->actions();
    QStringList titles;
    for (QAction *action : actions) {
        if (!action->isSeparator())
            titles << action->text();
    }
    QVERIFY2(titles.contains(QStringLiteral("Stop"))
                     && titles.contains(QStringLiteral("Force Stop")),
             qPrintable(titles.join(u'|')));

    // The tray's own activations: a click runs, the context request only opens the menu.
    Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
    Q_EMIT tray->activated(QSystemTrayIcon::Context);
    QCOMPARE(presses, 1);
}

void TestStatusItemController::missingSymbolShowsTheCharacter_data()
{
    QTest::addColumn<RunnerActivity>("activity");
    QTest::newRow("idle") << RunnerActivity::idle();
    QTest::newRow("building") << RunnerActivity::building();
}

void TestStatusItemController::missingSymbolShowsTheCharacter()
{
    QFETCH(RunnerActivity, activity);
    int presses = 0;
    auto controller = makeController(&presses, true, [](const QString &) { return QIcon(); });
    controller->update(activity, {}, std::nullopt, false);
    QVERIFY(!controller->isShowingSymbolImage());
    QVERIFY(!controller->statusItem()->icon().isNull());
    QCOMPARE(controller->statusItem()->toolTip(), controller->buttonPresentation().toolTip);
}

QS_REGISTER_TEST(TestStatusItemController);
#include "tst_StatusItemController.moc"

/*
 * Drives the configuration window of a StandinApplication through its named child widgets, as a
 * user would. Results are checked in the configuration store, in the run coordinator and in the
 * status the socket reports. The anonymous helpers find widgets by object name, pick combo entries
 * through the activation signal, and open the window from the status menu. The tests cover a draft
 * saved and run from the window, geometry restored after a relaunch, and the in-window main menu
 * with its Ctrl+, and Ctrl+W keys. They also cover typed edits reaching disk in four cases: the
 * window closes or pending changes are written, with or without the name field open.
 */
#include "App/RunnerMenuController.h"
#include "App/StatusItemController.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunLogStore.h"
#include "StandinApplication.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Configuration/ConfigurationDetailHeader.h"
#include "Views/Configuration/ConfigurationDetailView.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/SettingsWindowController.h"
#include "support/GuardedTest.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

template<typename Widget>
Widget *part(const ConfigurationWindowController &controller, const char *name)
{
    // Returns null when no child of that type has the name; callers use the result directly, so
    // object names here must match the views'.
    return controller.window()->findChild<Widget *>(QString::fromLatin1(name));
}

// Picks the entry with that text as the user does, through the menu's activation.
bool choose(QComboBox *menu, const QString &text)
{
    // findText gives -1 for a missing entry; choose then reports false and leaves the selection as
    // it was.
    const int index = menu->findText(text);
    if (index < 0)
        return false;
    menu->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices;
    // emitting it by hand reaches handlers that listen to user picks alone.
    Q_EMIT menu->activated(index);
    return true;
}

// Opens the running application's configuration window as the user does, from the status menu.
std::shared_ptr<ConfigurationWindowController> openFromTheStatusMenu(StandinApplication &app,
                                                                     AppCoordinator *coordinator)
{
    coordinator->statusItemController()->menuController()->configureMenuItemSelected();
    return app.windowOf<ConfigurationWindowController>(AppWindows::configuration);
}

} // namespace

// The configuration window in the running application over the stand-in toolchain, driven
// through its widgets from "Configure…" to a run that a client of the socket sees.
class TestConfigurationWindowEndToEnd : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void savedAndRunFromTheWindow();
    void geometrySurvivesARelaunch();
    void theMainMenuIsInTheWindowAndItsKeysWork();
    void typedEditsSurviveTheWindowAndTheApplication_data();
    void typedEditsSurviveTheWindowAndTheApplication();
};

void TestConfigurationWindowEndToEnd::savedAndRunFromTheWindow()
{
    StandinApplication app;
    QVERIFY2(app.root.isValid(), qPrintable(app.root.error()));
    AppCoordinator *coordinator = app.launch();
    const auto window = openFromTheStatusMenu(app, coordinator);
    QVERIFY(window);
    QVERIFY(window->window()->isVisible());
    ConfigurationEditorModel *model = window->model();
    // The model loads asynchronously after opening and after each choice, so every step waits for
    // isLoading to clear before checking state.
    const auto loaded = [&] {
        return QuillstemTest::waitUntil([&] { return !model->isLoading(); });
    };
    QVERIFY(loaded());
    QVERIFY(model->isDraft());

    part<QPushButton>(*window, "configurationChooseProject")->click();
    QCOMPARE(app.panels.size(), 1);
    QCOMPARE(app.panels.first().title, QStringLiteral("Choose an Xcode Project"));
    QVERIFY(loaded());
    QCOMPARE(model->errorMessage(), std::nullopt);
    QCOMPARE(model->selectedContainerID(), app.root.sampleProjectPath());
    QCOMPARE(model->selectedScheme(), QStringLiteral("SampleApp"));
    QVERIFY(choose(part<QComboBox>(*window, "configurationDestinationMenu"),
                   QStringLiteral("iPhone 16")));
    QVERIFY(loaded());

    QPushButton *save = part<QPushButton>(*window, "configurationSaveButton");
    QVERIFY(save->isVisible() && save->isEnabled());
    save->click();
    // Saving turns the draft into the active stored configuration, named from scheme and
    // destination joined by an em dash, e.g. "SampleApp — iPhone 16".
    QVERIFY(!model->isDraft());
    const std::optional<RunnerConfiguration> saved
            = app.coordinator->configurationStore()->activeConfiguration();
    QVERIFY(saved);
    QCOMPARE(saved->name, QStringLiteral("SampleApp \u2014 iPhone 16"));
    QCOMPARE(saved->destination.name, QStringLiteral("iPhone 16"));

    QPushButton *run = part<QPushButton>(*window, "configurationRunButton");
    QVERIFY(run->isVisible() && run->isEnabled());
    run->click();
    RunCoordinator *runCoordinator = coordinator->runCoordinator();
    QVERIFY(QuillstemTest::waitUntil([&] { return runCoordinator->activity().isBusy(); }));
    // Running from the window is the interactive road, so exactly one trust question is asked.
    QCOMPARE(app.trustQuestions, 1);

    QuillstemCommandRequest status
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::status);
    const auto answered = app.request(status);
    QVERIFY(answered && answered->ok && answered->status);
    QVERIFY(answered->status->activeOperation);
    QCOMPARE(answered->status->activeOperation->configurationID, saved->id);
    QCOMPARE(answered->status->activeOperation->configurationName, saved->name);
    // The socket's status must name the same operation the coordinator holds, and the saved
    // configuration's id and name.
    QCOMPARE(answered->status->activeOperation->id,
             runCoordinator->activeOperationContext()->operation.id);
    QVERIFY(answered->status->activity != QStringLiteral("idle"));
    // The window's control follows: this configuration's run can be stopped from here.
    QVERIFY(QuillstemTest::waitUntil([&] { return run->text() == QStringLiteral("Stop"); }));

    // Built, installed and launched on the stand-in's simulator: the app runs until stopped.
    const bool runningNow = QuillstemTest::waitUntil([&] {
        const auto now = app.request(status);
        return now && now->status && now->status->activity == QStringLiteral("running");
    });
    QVERIFY2(runningNow,
             qPrintable(runCoordinator->activity().statusMessage() + u'\n'
                        + coordinator->logStore()->text().right(2000)));
    // The same button now reads Stop, so clicking it again ends the run with the stopped outcome.
    run->click();
    QVERIFY(QuillstemTest::waitUntil([&] { return !runCoordinator->activity().isBusy(); }));
    QCOMPARE(runCoordinator->lastCompletion()->outcome, RunnerOperationOutcome::stopped);
}

void TestConfigurationWindowEndToEnd::geometrySurvivesARelaunch()
{
    StandinApplication app;
    QVERIFY2(app.root.isValid(), qPrintable(app.root.error()));
    app.launch()->showConfigurationWindow();
    auto window = app.windowOf<ConfigurationWindowController>(AppWindows::configuration);
    QVERIFY(window);
    // Left where the user put it, inside the screen: it comes back there.
    const QRect placed(
            window->window()->screen()->availableGeometry().topLeft() + QPoint(4, 50),
            QSize(ConfigurationView::minimumWidth + 10, ConfigurationView::minimumHeight + 20));
    window->window()->setGeometry(placed);
    QCOMPARE(window->window()->geometry(), placed);
    // The controller is released before the relaunch so the window comes back from saved state,
    // not from a live object.
    window.reset();

    app.relaunch()->statusItemController()->menuController()->configureMenuItemSelected();
    window = app.windowOf<ConfigurationWindowController>(AppWindows::configuration);
    QVERIFY(window);
    QVERIFY(window->window()->isVisible());
    QCOMPARE(window->window()->geometry(), placed);
}

void TestConfigurationWindowEndToEnd::typedEditsSurviveTheWindowAndTheApplication_data()
{
    QTest::addColumn<bool>("quitting");
    QTest::addColumn<bool>("aName");
    QTest::newRow("the window closes") << false << false;
    QTest::newRow("the application quits") << true << false;
    QTest::newRow("a name being typed, the window closes") << false << true;
    // Four rows cross how the edit ends (window closes or application quits) with what is edited
    // (a name field still open or the additional arguments).
    QTest::newRow("a name being typed, the application quits") << true << true;
}

void TestConfigurationWindowEndToEnd::typedEditsSurviveTheWindowAndTheApplication()
{
    QFETCH(bool, quitting);
    QFETCH(bool, aName);
    StandinApplication app;
    QVERIFY2(app.root.isValid(), qPrintable(app.root.error()));
    AppCoordinator *coordinator = app.launch();
    QuillstemCommandRequest create
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
    create.projectPath = app.root.sampleProjectPath();
    create.destinationReference = QStringLiteral("iPhone 16");
    const auto created = app.request(create);
    QVERIFY(created && created->ok && created->configuration);

    coordinator->showConfigurationWindow();
    const auto window = app.windowOf<ConfigurationWindowController>(AppWindows::configuration);
    QVERIFY(window);
    ConfigurationEditorModel *model = window->model();
    // The configuration created over the socket is active, so the window opens it as saved rather
    // than as a draft.
    QVERIFY(QuillstemTest::waitUntil([&] { return !model->isLoading() && !model->isDraft(); }));
    // Typed, and then at once, well within the autosave's delay (or with the name's field still
    // open):
    ConfigurationDetailHeader *header = window->window()->detail()->header();
    if (aName) {
        header->beginNameEditing();
        // The text is only typed into the open name field, not committed, so the test shows that
        // closing or quitting still keeps it.
        header->nameEditor()->setText(QStringLiteral("Typed Name"));
    } else {
        model->setAdditionalArgumentsText(QStringLiteral("--typed"));
    }
    // Quitting is modelled by writePendingChanges while the window stays open; otherwise the
    // window itself is closed.
    if (quitting)
        coordinator->writePendingChanges();
    else
        window->window()->close();
    // A name is kept once the window has closed.
    QVERIFY(QuillstemTest::waitUntil([&] { return !header->session().isEditing(); }));

    // Stored at once; on disk once the store's own thread has written it.
    coordinator->configurationStore()->waitForWrites();
    // A second store over the same directory reads what is on disk; section cuts the last path
    // segment, so "/a/b/store.json" becomes "/a/b". waitForWrites first lets the store's own
    // thread finish writing.
    const ConfigurationStore reread(
            AppPaths(coordinator->configurationStore()->filePath().section(u'/', 0, -2)));
    if (aName)
        QCOMPARE(reread.activeConfiguration()->name, QStringLiteral("Typed Name"));
    else
        QCOMPARE(reread.activeConfiguration()->additionalLaunchArguments,
                 QStringList{QStringLiteral("--typed")});
}

void TestConfigurationWindowEndToEnd::theMainMenuIsInTheWindowAndItsKeysWork()
{
    StandinApplication app;
    QVERIFY2(app.root.isValid(), qPrintable(app.root.error()));
    const auto window = openFromTheStatusMenu(app, app.launch());
    QVERIFY(window);
    QWidget *configuration = window->window();
    QVERIFY(QTest::qWaitForWindowActive(configuration));

    // On a desktop without a global menu bar, the main menu is the window's own.
    auto *menuBar = configuration->findChild<QMenuBar *>(QStringLiteral("applicationMenuBar"));
    QVERIFY(menuBar);
    QStringList titles;
    for (const QAction *menu : menuBar->actions())
        titles.append(menu->text());
    // The window's own menu bar carries the application menu in this order when there is no global
    // menu bar.
    QCOMPARE(titles, (QStringList{"Quillstem", "File", "Edit", "Window"}));

    // Ctrl+, opens the settings window, which shows asynchronously, hence QTRY_VERIFY.
    QTest::keyClick(configuration, Qt::Key_Comma, Qt::ControlModifier);
    const auto settings = app.windowOf<SettingsWindowController>(AppWindows::settings);
    QVERIFY(settings);
    QTRY_VERIFY(settings->window()->isVisible());

    // Ctrl+W closes the window that has the focus, and only that one.
    QVERIFY(QTest::qWaitForWindowActive(settings->window()));
    QTest::keyClick(settings->window(), Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!settings->window()->isVisible());
    // Ctrl+W on settings leaves the configuration window open, so the key closes only the focused
    // window.
    QVERIFY(configuration->isVisible());
    // The configuration window is made active again first because the key goes to whichever window
    // has the focus.
    configuration->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(configuration));
    QTest::keyClick(configuration, Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!configuration->isVisible());
}

QS_REGISTER_TEST(TestConfigurationWindowEndToEnd);
#include "tst_ConfigurationWindowEndToEnd.moc"

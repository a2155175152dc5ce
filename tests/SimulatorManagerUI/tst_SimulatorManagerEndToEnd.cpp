/*
 * End-to-end widget tests that open the simulator manager from the configuration window's
 * "Manage…" button and drive it through real clicks and typing. Each test's init builds a
 * StandinRoot, a temporary configuration store and a SimulatorService, then a window controller
 * whose manageSimulators action presents the manager into m_manager. It saves a configuration on
 * "iPhone 16" before opening the manager. Results are checked in the manager model's messages, the
 * root's state JSON, the store's saved configuration and the editor's destinations. ProcessGuard
 * is armed in init and verified in cleanup, so a child process left running by a test fails it.
 */
#include "Look/SymbolImages.h"
#include "Services/ConfigurationStore.h"
#include "Services/SimulatorService.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Configuration/ConfigurationRunControlModel.h"
#include "ViewModels/Simulators/SimulatorManagerModel.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Simulators/CreateSimulatorSheet.h"
#include "Views/Simulators/DuplicateSimulatorSheet.h"
#include "Views/Simulators/SimulatorManagerPresenter.h"
#include "Views/Simulators/SimulatorManagerView.h"
#include "WidgetKit/SymbolResolver.h"
#include "support/CoroutineTest.h"
#include "support/FakeLifecycleCoordinator.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Looks for an exact name match in the "simulators" array of the root's state. If the key is
// absent the array is empty, and the result is false.
bool listsSimulator(const QJsonObject &state, const QString &name)
{
    for (const QJsonValue &simulator : state.value(QLatin1String("simulators")).toArray()) {
        if (simulator.toObject().value(QLatin1String("name")).toString() == name)
            return true;
    }
    return false;
}

// Exact, case-sensitive name match among the destinations the editor currently lists.
bool hasDestination(const ConfigurationEditorModel &editor, const QString &name)
{
    return std::ranges::any_of(editor.destinations(),
                               [&](const RunDestination &d) { return d.name == name; });
}

// Whether a child of ours runs "simctl create" (the listing before it is a child as well).
bool runsSimctlCreate()
{
    // Reads each live child's command line from /proc. A child whose file cannot be opened, for
    // example because it has already exited, counts as not running create.
    const QList<qint64> children = ProcessGuard::liveChildren();
    return std::ranges::any_of(children, [](qint64 pid) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // The command line is NUL-separated, so each entry is one whole argument. Both words must
        // appear as separate arguments, in any order.
        const QList<QByteArray> arguments = file.readAll().split('\0');
        return arguments.contains("simctl") && arguments.contains("create");
    });
}

} // namespace

// The manager opened from the configuration window's "Manage…" over the stand-in toolchain:
// what it creates, duplicates and deletes is what simctl's simulator set holds afterwards, and
// the window's saved configuration and destinations follow.
class SimulatorManagerEndToEndTest : public QObject
{
    Q_OBJECT

    ProcessGuard m_guard;
    // Rebuilt in every init and released in cleanup, so each test starts from a fresh root, store
    // and service.
    std::unique_ptr<StandinRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ConfigurationStore> m_store;
    std::unique_ptr<SimulatorService> m_service;
    // Passed by address to every presenter, so it must outlive the manager the presenter creates.
    FakeLifecycleCoordinator m_coordinator;
    std::unique_ptr<ConfigurationWindowController> m_controller;
    // Becomes null once the manager view is destroyed, which the quit test relies on and which
    // cleanup checks before deleting.
    QPointer<SimulatorManagerView> m_manager;

    ConfigurationEditorModel *editor() const { return m_controller->model(); }
    SimulatorManagerModel *manager() const { return m_manager->model(); }

    template<typename Widget>
    Widget *find(QWidget *parent, const char *name) const
    {
        return parent->findChild<Widget *>(QString::fromLatin1(name));
    }

    // Waits until neither model is loading, the manager model is not working, and no delete is in
    // flight. It returns what waitUntil reports, so a timeout gives false.
    bool idle() const
    {
        return QuillstemTest::waitUntil([this] {
            return !manager()->isLoading() && !manager()->isWorking()
                    && !m_manager->isDeleteInFlight() && !editor()->isLoading();
        });
    }

    // Submits the sheet shown over the manager and waits for it to close.
    bool submitSheet()
    {
        // Held as a QPointer so the later wait can see it turn null once the sheet is destroyed.
        const QPointer<SimulatorSheet> sheet = m_manager->sheet();
        if (!sheet || !QuillstemTest::waitUntil([&] { return sheet->isVisible(); }))
            return false;
        sheet->submitButton()->click();
        // The sheet closing is not enough: idle also waits for the operation and the reload it
        // starts to settle.
        return QuillstemTest::waitUntil([&] { return !sheet; }) && idle();
    }

    // Opens the create sheet for `name` over a simctl whose create never answers by itself, and
    // submits it; true once the tool runs.
    bool startAHangingCreate(const QString &name)
    {
        // The delayed answer keeps simctl create running, so the test can act while the tool is
        // still in flight.
        if (!m_root->setAnswer(QStringLiteral("simctl create"),
                               {{QStringLiteral("delayMilliseconds"), 600000}}))
            return false;
        find<QPushButton>(m_manager, "simulatorCreate")->click();
        const QPointer<SimulatorSheet> sheet = m_manager->sheet();
        if (!sheet || !QuillstemTest::waitUntil([&] { return sheet->isVisible(); }))
            return false;
        auto *field = find<QLineEdit>(sheet, "createSimulatorName");
        // The field is cleared first because the sheet proposes a name. The new name is then typed
        // through key events rather than set directly.
        field->setText(QString());
        QTest::keyClicks(field, name);
        sheet->submitButton()->click();
        // Success means the create process is seen running, not that it finished.
        return QuillstemTest::waitUntil([] { return runsSimctlCreate(); });
    }

    // Selects through the model, then checks that the list's current item followed, by the UDID
    // stored under Qt::UserRole. It returns false if no device has that name.
    bool select(const QString &name)
    {
        auto *list = find<QListWidget>(m_manager, "simulatorList");
        for (const SimulatorDevice &device : manager()->catalog().devices) {
            if (device.name == name) {
                manager()->setSelectedDeviceID(device.udid);
                return list->currentItem()
                        && list->currentItem()->data(Qt::UserRole).toString() == device.udid;
            }
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() { SymbolResolver::setResolver(&SymbolImages::icon); }

    void init()
    {
        // Armed before anything can start a child process, so every process started during the
        // test is tracked.
        m_guard.arm();
        m_root = std::make_unique<StandinRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        m_folder = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<ConfigurationStore>(AppPaths(m_folder->path()));
        m_service = std::make_unique<SimulatorService>(m_root->systemPaths());

        // A saved configuration of the sample project on the root's "iPhone 16".
        const QString projectFolder = m_root->pathOf(QStringLiteral("/Projects/SampleApp"));
        // The project panel is replaced by a callback returning the sample project folder, so
        // chooseProject below completes without a dialog.
        auto editorModel = std::make_unique<ConfigurationEditorModel>(
                m_store.get(),
                ConfigurationEditorServices::standard(
                        [projectFolder](const ProjectSelectionService::PanelOptions &) {
                            return std::optional<QUrl>(QUrl::fromLocalFile(projectFolder));
                        },
                        m_root->systemPaths()));
        // Nothing runs here: no coordinator and no application behind the Run button.
        auto runControl = std::make_unique<ConfigurationRunControlModel>(
                editorModel.get(), nullptr, WeakAppActions());
        ConfigurationWindowController::Actions actions;
        // Runs when the "configurationManageSimulators" button is clicked, storing the presented
        // view in m_manager.
        actions.manageSimulators = [this](ConfigurationEditorModel *editor, QWidget *window) {
            m_manager = SimulatorManagerPresenter(m_store.get(), m_service.get(), &m_coordinator)
                                .present(editor, window);
        };
        m_controller = std::make_unique<ConfigurationWindowController>(
                std::move(editorModel), std::move(runControl), nullptr, std::move(actions));
        m_controller->showWindow();
        // Each editor step can start an asynchronous load, so each one is awaited before the next
        // step reads destinations or saves.
        QVERIFY(QuillstemTest::waitUntil([this] { return !editor()->isLoading(); }));
        editor()->chooseProject();
        QVERIFY(QuillstemTest::waitUntil([this] { return !editor()->isLoading(); }));
        for (const RunDestination &destination : editor()->destinations()) {
            if (destination.name == u"iPhone 16")
                editor()->selectDestination(destination.id());
        }
        QVERIFY(QuillstemTest::waitUntil([this] { return !editor()->isLoading(); }));
        // The configuration is saved before the manager opens, so the delete test finds it in the
        // store as a user of the simulator.
        QVERIFY(editor()->save(true));

        find<QPushButton>(m_controller->window(), "configurationManageSimulators")->click();
        QVERIFY(m_manager);
        QVERIFY(QuillstemTest::waitUntil([this] { return m_manager->isVisible(); }));
        QVERIFY(idle());
    }

    void cleanup()
    {
        // The view is deleted only if it still exists, since the quit test may already have
        // destroyed it.
        if (m_manager)
            delete m_manager;
        m_controller.reset();
        m_service.reset();
        m_store.reset();
        m_root.reset();
        // The objects above are released before this check, so any child still running afterwards
        // is reported as a leak in the returned text.
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void opensOnTheConfigurationsSimulator()
    {
        // The manager opens with the editor's Xcode, the configuration's simulator selected and
        // that simulator's platform preferred.
        QCOMPARE(manager()->xcode(), *editor()->selectedXcode());
        QCOMPARE(manager()->selectedDevice()->name, QStringLiteral("iPhone 16"));
        QCOMPARE(manager()->preferredPlatform(), QStringLiteral("iOS Simulator"));
        QCOMPARE(manager()->errorMessage(), std::nullopt);
    }

    void createDuplicateAndDelete()
    {
        // Create.
        find<QPushButton>(m_manager, "simulatorCreate")->click();
        auto *name = find<QLineEdit>(m_manager->sheet(), "createSimulatorName");
        name->setText(QString());
        QTest::keyClicks(name, QStringLiteral("Team Phone"));
        QVERIFY(submitSheet());
        QCOMPARE(manager()->statusMessage(), QStringLiteral("Created Team Phone."));
        QCOMPARE(manager()->selectedDevice()->name, QStringLiteral("Team Phone"));
        QVERIFY(listsSimulator(m_root->state(), QStringLiteral("Team Phone")));
        // The editor's destination list updates asynchronously after a create, so it is polled
        // rather than read once.
        QVERIFY(QuillstemTest::waitUntil(
                [this] { return hasDestination(*editor(), QStringLiteral("Team Phone")); }));

        // Duplicate the new one under the proposed name.
        find<QPushButton>(m_manager, "simulatorDuplicateButton")->click();
        // The duplicate sheet proposes the source's name followed by " Copy".
        QCOMPARE(find<QLineEdit>(m_manager->sheet(), "duplicateSimulatorName")->text(),
                 QStringLiteral("Team Phone Copy"));
        QVERIFY(submitSheet());
        QCOMPARE(manager()->statusMessage(),
                 QStringLiteral("Duplicated Team Phone as Team Phone Copy."));
        QVERIFY(listsSimulator(m_root->state(), QStringLiteral("Team Phone Copy")));

        // Delete the saved configuration's simulator.
        QVERIFY(select(QStringLiteral("iPhone 16")));
        const QString udid = *manager()->selectedDeviceID();
        find<QPushButton>(m_manager, "simulatorDeleteButton")->click();
        QMessageBox *alert = m_manager->deleteAlert();
        QVERIFY(alert);
        // The delete alert names the configuration that uses the simulator.
        QVERIFY(alert->informativeText().contains(editor()->name()));
        find<QPushButton>(alert, "simulatorDeleteConfirm")->click();
        QVERIFY(idle());
        QCOMPARE(manager()->statusMessage(), QStringLiteral("Deleted iPhone 16."));
        QCOMPARE(manager()->errorMessage(), std::nullopt);
        QVERIFY(!listsSimulator(m_root->state(), QStringLiteral("iPhone 16")));
        // After the delete, the saved configuration keeps the deleted UDID as its destination but
        // is no longer eligible, and the store records that UDID as deleted.
        const RunnerConfiguration saved = *m_store->activeConfiguration();
        QCOMPARE(saved.destination.identifier, udid);
        QVERIFY(!saved.destination.isEligible);
        QCOMPARE(m_store->snapshot().simulatorDestinationInvalidations.value(udid),
                 SimulatorDestinationInvalidationKind::deleted);
        // The window keeps the configuration's destination, shown as unavailable.
        QVERIFY(QuillstemTest::waitUntil([this] {
            const std::optional<RunDestination> destination = editor()->selectedDestination();
            return destination && !destination->isRunnable();
        }));
    }

    void uncertainCreateIsConfirmed()
    {
        // Create is answered without the new simulator's identifier. The manager must then confirm
        // the result itself, which the status reports, and no mutation review is required
        // afterwards.
        QVERIFY(m_root->setAnswer(QStringLiteral("simctl create"),
                                  {{QStringLiteral("omitIdentifier"), true}}));
        find<QPushButton>(m_manager, "simulatorCreate")->click();
        auto *name = find<QLineEdit>(m_manager->sheet(), "createSimulatorName");
        name->setText(QString());
        QTest::keyClicks(name, QStringLiteral("Knob Phone"));
        QVERIFY(submitSheet());
        QCOMPARE(manager()->statusMessage(),
                 QStringLiteral("Created Knob Phone. Quillstem confirmed Knob Phone after an "
                                "uncertain response."));
        QCOMPARE(manager()->selectedDevice()->name, QStringLiteral("Knob Phone"));
        QVERIFY(!manager()->requiresMutationReview());
    }

    // Cancel stops the tool; since simctl had started, a listing decides what it left behind.
    void cancelStopsAHangingCreate()
    {
        QVERIFY(startAHangingCreate(QStringLiteral("Slow Phone")));
        m_manager->sheet()->cancelButton()->click();
        QTRY_VERIFY(!m_manager->sheet());
        QVERIFY(idle());
        QVERIFY(ProcessGuard::liveChildren().isEmpty());
        QVERIFY(!listsSimulator(m_root->state(), QStringLiteral("Slow Phone")));
        // Since simctl had started, the listing finds no matching simulator, so the manager
        // reports an error and marks the outcome for review.
        QVERIFY(manager()->errorMessage()->contains(
                QStringLiteral("did not find one new matching simulator")));
        QVERIFY(manager()->requiresMutationReview());
    }

    // Quit while simctl hangs in a create: the sheet and the manager let the quit through at
    // once, and the stopped tool leaves no process behind.
    void quitGoesThroughAHangingCreate()
    {
        QVERIFY(startAHangingCreate(QStringLiteral("Slow Phone")));
        const QPointer<SimulatorManagerModel> model = manager();
        // Queued, so the quit request is delivered only once exec below is running its event loop.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        // Only a refused quit would reach the watchdog.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Exits with 1, so exec returning 0 proves the quit went through before the watchdog
        // fired.
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        watchdog.start(QuillstemTest::hangBound(QuillstemTest::defaultTaskTimeout));
        QCOMPARE(QCoreApplication::exec(), 0);
        watchdog.stop();
        QVERIFY(!m_controller->window()->isVisible());
        // The manager view may already be destroyed, or may only be hidden.
        QVERIFY(!m_manager || !m_manager->isVisible());

        // The model lives until its operation has settled, which needs the tool gone; the
        // settling listing makes the editor list its destinations again.
        QTRY_VERIFY(!model);
        // By the time the model is gone, the create process must have stopped as well.
        QVERIFY(!runsSimctlCreate());
        QVERIFY(QuillstemTest::waitUntil([this] { return !editor()->isLoading(); }));
        QVERIFY(ProcessGuard::liveChildren().isEmpty());
    }
};

QS_REGISTER_TEST(SimulatorManagerEndToEndTest);
#include "tst_SimulatorManagerEndToEnd.moc"

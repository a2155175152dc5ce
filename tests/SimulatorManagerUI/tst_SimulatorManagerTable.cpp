/*
 * Checks that the simulator manager is reached through the window table like any other window. In
 * the first test the table's entry is replaced by a recording presenter. Each manage-simulators
 * request from the configuration window's detail must then reach that one entry with the window's
 * editor and widget, and the host must hand back the same entry afterwards. The second test uses
 * the standard table and checks that its entry is a SimulatorManagerPresenter that returns no view
 * and opens no dialog while the new editor has no Xcode chosen. The context lambda captures by
 * reference, so the host pointer assigned after construction is seen when windows are built.
 */
#include "App/AppWindowHost.h"
#include "App/AppWindows.h"
#include "Platform/AppPaths.h"
#include "Services/ConfigurationStore.h"
#include "Views/Configuration/ConfigurationDetailView.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Simulators/SimulatorManagerPresenter.h"
#include "support/FakeLifecycleCoordinator.h"
#include "support/TestMain.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Notes each presentation instead of opening a sheet.
class RecordingPresenter final : public SimulatorManagerPresenting
{
public:
    // Returns no view, so only the arguments are checked; each call appends to both lists, which
    // keeps them aligned index by index.
    SimulatorManagerView *present(ConfigurationEditorModel *editor, QWidget *window) override
    {
        editors.append(editor);
        windows.append(window);
        return nullptr;
    }

    QList<ConfigurationEditorModel *> editors;
    QList<QWidget *> windows;
};

} // namespace

// The simulator manager is reached through the window table, as every window is: the
// configuration window asks the table's entry to open it over itself for its own editor.
class TestSimulatorManagerTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theConfigurationWindowOpensTheTablesManager();
    void theStandardEntryOpensNothingWithoutAnXcode();
};

void TestSimulatorManagerTable::theConfigurationWindowOpensTheTablesManager()
{
    QTemporaryDir folder;
    const AppPaths paths(folder.path());
    ConfigurationStore store(paths);
    auto recording = std::make_shared<RecordingPresenter>();
    AppWindowTable table = AppWindowTable::standard();
    // Set before the host is built, so any request for the manager gets the recording presenter;
    // the factory hands out the same shared object each time it is called.
    table.set(AppWindows::simulatorManager, [&](const WindowContext &) { return recording; });
    WindowContext context;
    context.configurationStore = &store;
    // The lambda captures context by reference, so the windows pointer assigned on the next line
    // is present when the host later builds a window.
    AppWindowHost host(table, [&] { return context; });
    context.windows = &host;

    const auto window = std::dynamic_pointer_cast<ConfigurationWindowController>(
            host.window(AppWindows::configuration));
    QVERIFY(window);
    // Two requests check that the manager entry is reused, not built again per request; each must
    // record the configuration window's model and widget.
    Q_EMIT window->window()->detail()->manageSimulatorsRequested();
    Q_EMIT window->window()->detail()->manageSimulatorsRequested();

    QCOMPARE(recording->editors,
             (QList<ConfigurationEditorModel *>{window->model(), window->model()}));
    QCOMPARE(recording->windows, (QList<QWidget *>{window->window(), window->window()}));
    // Kept like a window: both requests reached the one entry built.
    QCOMPARE(host.window(AppWindows::simulatorManager), recording);
}

void TestSimulatorManagerTable::theStandardEntryOpensNothingWithoutAnXcode()
{
    QTemporaryDir folder;
    const AppPaths paths(folder.path());
    ConfigurationStore store(paths);
    FakeLifecycleCoordinator reservations;
    WindowContext context;
    context.configurationStore = &store;
    context.simulatorReservations = &reservations;
    // The standard table builds the real presenter; the context supplies the store and a fake
    // reservations coordinator for it.
    AppWindowHost host(AppWindowTable::standard(), [&] { return context; });
    context.windows = &host;

    const auto window = std::dynamic_pointer_cast<ConfigurationWindowController>(
            host.window(AppWindows::configuration));
    QVERIFY(window);
    const auto manager = host.window(AppWindows::simulatorManager);
    QVERIFY(dynamic_cast<SimulatorManagerPresenter *>(manager.get()));
    // A new editor has chosen no Xcode yet: there is nothing to manage.
    QCOMPARE(manager->present(window->model(), window->window()), nullptr);
    // No QDialog child means the presenter put no sheet over the configuration window.
    QVERIFY(window->window()->findChildren<QDialog *>().isEmpty());
}

QS_REGISTER_TEST(TestSimulatorManagerTable);
#include "tst_SimulatorManagerTable.moc"

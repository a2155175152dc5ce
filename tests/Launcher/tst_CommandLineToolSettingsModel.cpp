/*
 * Checks the settings model that reads what sits at /usr/local/bin/quillstem, sorts it into one
 * installation state, and runs install and uninstall through injected actions. LauncherWorld gives
 * each test function and data row a private folder tree and builds the model inside it. setUp puts
 * one named item at the launcher path. FakeActions records each call in a shared ActionLog and
 * answers with a fixed result, optionally after a disk effect and a gate signal. Each test
 * refreshes the model, runs its actions as coroutine tasks through runTask, then checks the log,
 * the state, the error message and the working flag.
 */
#include "LauncherRunLog.h"
#include "LauncherWorld.h"
#include "Platform/MainBundle.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"
#include "support/UnwrittenPipe.h"

#include <QSignalSpy>

using State = CommandLineToolInstallationState;
using Replacement = CommandLauncherReplacement;
using ActionResult = CommandLineToolSettingsModel::ActionResult;

namespace {

// Every call the model made to its two actions.
struct ActionLog
{
    // installs gets one entry per install call, holding the replacement it was given. uninstalls
    // counts uninstall calls. sources and destinations get one entry for every call of either
    // action, so their length is installs plus uninstalls.
    QList<Replacement> installs;
    int uninstalls = 0;
    QList<QUrl> sources;
    QList<QUrl> destinations;
};

// If a gate is set, waits for its opened signal, which lets a test hold an action in flight. Then
// it runs the effect, standing in for what the installer does on disk, and returns the canned
// answer. A null QPointer skips the wait, whether the gate was never set or has been destroyed.
QCoro::Task<ActionResult> respond(std::function<void()> effect,
                                  ActionResult answer,
                                  QPointer<FakeRunGate> gate)
{
    if (gate)
        co_await qCoro(gate.data(), &FakeRunGate::opened);
    if (effect)
        effect();
    co_return answer;
}

// Actions that record their calls, do `effect` to the disk and answer `answer`.
struct FakeActions
{
    // Each lambda from install() and uninstall() captures a copy of this pointer. Calls made
    // through the model therefore land in the same log the test reads as actions.log.
    std::shared_ptr<ActionLog> log = std::make_shared<ActionLog>();
    // effect, answer and gate are copied into the lambdas when install() or uninstall() is called.
    // They must be set before makeModel; changes made afterwards never reach the model.
    std::function<void()> effect;
    // Left unset, this answer is what the tests treat as success, for example in
    // installThatDoesNotVerify.
    ActionResult answer;
    QPointer<FakeRunGate> gate;

    CommandLineToolSettingsModel::InstallAction install() const
    {
        return [log = log, effect = effect, answer = answer, gate = gate](
                       QUrl source, QUrl destination, Replacement replacement) {
            log->installs.append(replacement);
            log->sources.append(source);
            log->destinations.append(destination);
            return respond(effect, answer, gate);
        };
    }

    CommandLineToolSettingsModel::UninstallAction uninstall() const
    {
        return [log = log, effect = effect, answer = answer, gate = gate](QUrl source,
                                                                          QUrl destination) {
            ++log->uninstalls;
            log->sources.append(source);
            log->destinations.append(destination);
            return respond(effect, answer, gate);
        };
    }
};

// Builds an installer error that wraps a non-zero exit of /usr/bin/osascript, with the given
// status and standard error and empty standard output. The failure rows use it to check which
// message the model derives from that output.
CommandLineToolInstallerError osascriptFailure(int status, const QString &standardError)
{
    const Command command{QUrl::fromLocalFile(QStringLiteral("/usr/bin/osascript"))};
    return CommandLineToolInstallerError::command(CommandRunnerError::nonZeroExit(
            CommandResult{command, status, QString(), standardError}));
}

} // namespace

// Failures show the case and its path.
char *toString(const CommandLineToolInstallationState &state)
{
    // QTest uses this overload when a QCOMPARE of two states fails, printing the kind as an
    // integer followed by the path.
    return QTest::toString(QStringLiteral("%1 %2").arg(int(state.kind)).arg(state.path));
}

// The model's reading of the launcher path and its two actions, with actions that stand in for
// the privileged installer. The installer itself behind the model is in
// tst_CommandLauncherEndToEnd.
class TestCommandLineToolSettingsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so no row sees an item left on disk by
    // another.
    void init();

    void states_data();
    void states();
    void unavailableWhateverIsThere_data();
    void unavailableWhateverIsThere();
    void thisBuildShipsNoTool();
    void installChoosesWhatMayBeReplaced_data();
    void installChoosesWhatMayBeReplaced();
    void installThatDoesNotVerify();
    void failedInstallShowsTheDescription_data();
    void failedInstallShowsTheDescription();
    void uninstallOnlyWhatIsQuillstems_data();
    void uninstallOnlyWhatIsQuillstems();
    void uninstallThatLeavesTheItem();
    void failedUninstall();
    void workingBlocksBothActionsButNotRefresh();
    void publishesOnlyChanges();

private:
    // Puts the named item at the launcher path.
    bool setUp(const QString &item) const;

    std::unique_ptr<LauncherWorld> m_world;
    // Mutable because the const setUp emplaces it. It stays open for the whole row so states() can
    // check afterwards whether refresh blocked on it.
    mutable std::optional<UnwrittenPipe> m_pipe;
};

void TestCommandLineToolSettingsModel::init()
{
    // Drops any pipe from the previous row before a new world replaces the folder it lives in.
    m_pipe.reset();
    m_world = std::make_unique<LauncherWorld>();
    QVERIFY(m_world->isReady());
}

// Maps a row's item name to a change on disk. An unknown name returns false, so a mistyped row
// fails its QVERIFY instead of quietly testing "nothing".
bool TestCommandLineToolSettingsModel::setUp(const QString &item) const
{
    if (item == QLatin1String("nothing"))
        return true;
    if (item == QLatin1String("current launcher"))
        return m_world->putLauncher(CommandLauncherScripts::launcherScript());
    if (item == QLatin1String("previous launcher"))
        return m_world->putLauncher(CommandLauncherScripts::previousLauncherScript());
    if (item == QLatin1String("legacy launcher"))
        return m_world->putLauncher(CommandLauncherScripts::legacyLauncherScript());
    if (item == QLatin1String("current launcher without the run bit"))
        return m_world->putLauncher(CommandLauncherScripts::launcherScript(), false);
    if (item == QLatin1String("current launcher plus a line feed"))
        return m_world->putLauncher(CommandLauncherScripts::launcherScript() + QLatin1Char('\n'));
    if (item == QLatin1String("another file"))
        return m_world->putLauncher(QStringLiteral("#!/bin/sh\necho mine\n"));
    // The third argument is the run bit: here it is set, while unavailableWhateverIsThere passes
    // false to make a tool that is not executable.
    if (item == QLatin1String("bytes that are not UTF-8"))
        return LauncherFiles::writeFile(m_world->launcherPath(), "\xff\xfe\xfd", true);
    if (item == QLatin1String("folder"))
        return QDir().mkpath(m_world->launcherPath());
    if (item == QLatin1String("pipe nobody writes to")) {
        // The pipe is created directly at the launcher path, so its parent folder has to be made
        // first.
        if (!QDir().mkpath(QFileInfo(m_world->launcherPath()).absolutePath()))
            return false;
        m_pipe.emplace(m_world->launcherPath());
        return m_pipe->isValid();
    }
    // The file starts with the exact current script and is then grown to 64 MiB by resize. The
    // expected conflict shows that matching only the first bytes is not enough to count as the
    // launcher.
    if (item == QLatin1String("64 MiB file beginning with the current launcher"))
        return m_world->putLauncher(CommandLauncherScripts::launcherScript())
                && QFile::resize(m_world->launcherPath(), 64 * 1024 * 1024);
    if (item == QLatin1String("link to the bundled tool"))
        return m_world->putLink(m_world->bundledTool());
    // The target names the bundled tool with an extra "./" in it. The expected conflict shows that
    // link targets are compared as written, not after normalising.
    if (item == QLatin1String("link to the bundled tool, spelled differently"))
        return m_world->putLink(m_world->path(
                QStringLiteral("Applications/./Quillstem.app/Contents/Helpers/quillstem")));
    if (item == QLatin1String("link to another file"))
        return m_world->putLink(m_world->path(QStringLiteral("Applications/Quillstem.app")));
    if (item == QLatin1String("relative link"))
        return m_world->putLink(QStringLiteral("../../Applications/quillstem"));
    if (item == QLatin1String("dangling link"))
        return m_world->putLink(
                QStringLiteral("/Applications/Gone.app/Contents/Helpers/quillstem"));
    return false;
}

// For files, folders and the pipe, a conflict reports the launcher path. For links, it reports the
// link target as written. "{world}" stands for the world's folder, which is only known at run
// time.
void TestCommandLineToolSettingsModel::states_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<State>("expected");
    // states() also checks installationURL against this same path.
    const QString launcherPath = QStringLiteral("/usr/local/bin/quillstem");
    auto row = [](const char *item, const State &expected) {
        QTest::newRow(item) << QString::fromLatin1(item) << expected;
    };
    row("nothing", State::notInstalled());
    row("current launcher", State::installed());
    row("previous launcher", State::updateAvailable());
    row("legacy launcher", State::updateAvailable());
    // A link to the bundled tool counts as an update rather than as installed, so install replaces
    // it (see installChoosesWhatMayBeReplaced).
    row("link to the bundled tool", State::updateAvailable());
    row("current launcher without the run bit", State::conflict(launcherPath));
    row("current launcher plus a line feed", State::conflict(launcherPath));
    row("another file", State::conflict(launcherPath));
    row("bytes that are not UTF-8", State::conflict(launcherPath));
    row("folder", State::conflict(launcherPath));
    row("pipe nobody writes to", State::conflict(launcherPath));
    row("64 MiB file beginning with the current launcher", State::conflict(launcherPath));
    row("link to the bundled tool, spelled differently",
        State::conflict(
                QStringLiteral("{world}/Applications/./Quillstem.app/Contents/Helpers/quillstem")));
    row("link to another file",
        State::conflict(QStringLiteral("{world}/Applications/Quillstem.app")));
    row("relative link", State::conflict(QStringLiteral("../../Applications/quillstem")));
    row("dangling link",
        State::conflict(QStringLiteral("/Applications/Gone.app/Contents/Helpers/quillstem")));
}

void TestCommandLineToolSettingsModel::states()
{
    QFETCH(QString, item);
    QFETCH(State, expected);
    // Replaces the placeholder with the folder of this row's world before comparing.
    expected.path.replace(QStringLiteral("{world}"), m_world->folder());
    QVERIFY(setUp(item));
    // refresh only reads the disk, so two throwaway sets of actions are enough; neither is ever
    // called.
    const auto model = m_world->makeModel(FakeActions().install(), FakeActions().uninstall());
    // Before its first refresh the model reports notInstalled whatever is on disk.
    QCOMPARE(model->state(), State::notInstalled());
    model->refresh();
    // Fails when refresh opened the unwritten pipe and had to be rescued. A reader on a pipe with
    // no writer would block.
    QVERIFY2(!m_pipe || !m_pipe->rescued(), "refresh opened the pipe and blocked");
    QCOMPARE(model->state(), expected);
    QCOMPARE(model->installationURL(),
             QUrl::fromLocalFile(QStringLiteral("/usr/local/bin/quillstem")));
}

// Crosses three broken tool conditions with four launcher items, giving 12 rows.
void TestCommandLineToolSettingsModel::unavailableWhateverIsThere_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("item");
    for (const char *tool : {"missing", "not executable", "a folder"}) {
        for (const char *item :
             {"nothing", "current launcher", "link to the bundled tool", "another file"})
            QTest::addRow("tool %s, %s", tool, item)
                    << QString::fromLatin1(tool) << QString::fromLatin1(item);
    }
}

void TestCommandLineToolSettingsModel::unavailableWhateverIsThere()
{
    QFETCH(QString, tool);
    QFETCH(QString, item);
    QVERIFY(setUp(item));
    // The world starts with a bundled tool in place. Removing it leaves the "missing" case as is;
    // the other two cases then put a non-executable file or a folder in its place.
    QVERIFY(QFile::remove(m_world->bundledTool()));
    if (tool == QLatin1String("not executable"))
        QVERIFY(LauncherFiles::writeFile(m_world->bundledTool(), "#!/bin/sh\n", false));
    else if (tool == QLatin1String("a folder"))
        QVERIFY(QDir().mkpath(m_world->bundledTool()));
    FakeActions actions;
    const auto model = m_world->makeModel(actions.install(), actions.uninstall());
    model->refresh();
    QCOMPARE(model->state(), State::unavailable());

    // In the unavailable state, all three calls return at once. No fake action is called, working
    // never toggles and no error message is set.
    QSignalSpy working(model.get(), &CommandLineToolSettingsModel::isWorkingChanged);
    QVERIFY(QuillstemTest::runTask(model->install(false)));
    QVERIFY(QuillstemTest::runTask(model->install(true)));
    QVERIFY(QuillstemTest::runTask(model->uninstall()));
    QVERIFY(actions.log->installs.isEmpty());
    QCOMPARE(actions.log->uninstalls, 0);
    QCOMPARE(working.count(), 0);
    QCOMPARE(model->errorMessage(), std::nullopt);
}

// This build places no command-line tool in its bundle, so the launcher cannot be offered.
void TestCommandLineToolSettingsModel::thisBuildShipsNoTool()
{
    // Uses the tool path inside the real bundle of the running test binary rather than the world's
    // copy, while SystemPaths still points into the world.
    const QString tool
            = MainBundle::current().bundlePath() + QStringLiteral("/Contents/Helpers/quillstem");
    CommandLineToolSettingsModel model(QUrl::fromLocalFile(tool),
                                       LauncherWorld::installationURL(),
                                       SystemPaths(m_world->root()));
    model.refresh();
    QCOMPARE(model.state(), State::unavailable());
}

// The expected replacement list has one entry per install call. It is none when nothing is there,
// managedOnly for an item the model recognises, and confirmed only for a conflict the user
// confirmed. An empty list means the model refused without calling the action.
void TestCommandLineToolSettingsModel::installChoosesWhatMayBeReplaced_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QList<Replacement>>("expected");
    using List = QList<Replacement>;
    QTest::newRow("nothing there") << "nothing" << false << List{Replacement::none};
    QTest::newRow("reinstall") << "current launcher" << false << List{Replacement::managedOnly};
    QTest::newRow("update an old launcher")
            << "legacy launcher" << false << List{Replacement::managedOnly};
    QTest::newRow("update a link to the tool")
            << "link to the bundled tool" << false << List{Replacement::managedOnly};
    QTest::newRow("conflict, not confirmed") << "another file" << false << List{};
    QTest::newRow("dangling link, not confirmed") << "dangling link" << false << List{};
    QTest::newRow("conflict, confirmed") << "another file" << true << List{Replacement::confirmed};
    QTest::newRow("dangling link, confirmed")
            << "dangling link" << true << List{Replacement::confirmed};
}

void TestCommandLineToolSettingsModel::installChoosesWhatMayBeReplaced()
{
    QFETCH(QString, item);
    QFETCH(bool, confirmed);
    QFETCH(QList<Replacement>, expected);
    QVERIFY(setUp(item));
    FakeActions actions;
    // A raw pointer is enough here because m_world outlives both the model and the install task.
    const LauncherWorld *world = m_world.get();
    // Replaces whatever is there with the current launcher. When the model reads the path again
    // after the action, it finds installed.
    actions.effect = [world] {
        QFile::remove(world->launcherPath());
        world->putLauncher(CommandLauncherScripts::launcherScript());
    };
    const auto model = m_world->makeModel(actions.install(), actions.uninstall());
    model->refresh();
    const State before = model->state();

    QVERIFY(QuillstemTest::runTask(model->install(confirmed)));
    QCOMPARE(actions.log->installs, expected);
    QCOMPARE(model->errorMessage(), std::nullopt);
    QVERIFY(!model->isWorking());
    // When the install is refused, the state stays exactly as it was before the call.
    if (expected.isEmpty()) {
        QCOMPARE(model->state(), before);
        return;
    }
    QCOMPARE(actions.log->sources, QList<QUrl>{QUrl::fromLocalFile(m_world->bundledTool())});
    QCOMPARE(actions.log->destinations, QList<QUrl>{QUrl::fromLocalFile(m_world->launcherPath())});
    QCOMPARE(model->state(), State::installed());
}

// With no effect and a successful answer, nothing appears on disk. The model's check after the
// action finds nothing, reports the verification message and stays notInstalled.
void TestCommandLineToolSettingsModel::installThatDoesNotVerify()
{
    FakeActions actions;
    const auto model = m_world->makeModel(actions.install(), actions.uninstall());
    model->refresh();
    QVERIFY(QuillstemTest::runTask(model->install(false)));
    QCOMPARE(actions.log->installs.size(), 1);
    QCOMPARE(model->state(), State::notInstalled());
    QCOMPARE(model->errorMessage(),
             QStringLiteral("The command installer finished, but the installed link could not be "
                            "verified."));
    QVERIFY(!model->isWorking());
}

// Examples: trailing newlines are trimmed from standard error. Empty standard error gives a
// message naming the status. A cancelled command gives no message at all.
void TestCommandLineToolSettingsModel::failedInstallShowsTheDescription_data()
{
    QTest::addColumn<CommandLineToolInstallerError>("error");
    QTest::addColumn<std::optional<QString>>("message");
    QTest::newRow("cancelled administrator prompt")
            << osascriptFailure(1,
                                QStringLiteral("0:1949: execution error: User canceled. (-128)\n"))
            << std::optional<QString>(
                       QStringLiteral("0:1949: execution error: User canceled. (-128)"));
    QTest::newRow("refusal without output")
            << osascriptFailure(73, QString())
            << std::optional<QString>(QStringLiteral("osascript exited with status 73."));
    QTest::newRow("invalid destination")
            << CommandLineToolInstallerError::invalidDestination()
            << std::optional<QString>(QStringLiteral(
                       "Quillstem only installs its command at /usr/local/bin/quillstem."));
    QTest::newRow("cancelled task, no failure to show")
            << CommandLineToolInstallerError::command(CommandRunnerError::cancelled(Command{}))
            << std::optional<QString>();
}

void TestCommandLineToolSettingsModel::failedInstallShowsTheDescription()
{
    QFETCH(CommandLineToolInstallerError, error);
    QFETCH(std::optional<QString>, message);
    QVERIFY(setUp(QStringLiteral("legacy launcher")));
    FakeActions actions;
    actions.answer = std::unexpected(error);
    const auto model = m_world->makeModel(actions.install(), actions.uninstall());
    model->refresh();
    QSignalSpy working(model.get(), &CommandLineToolSettingsModel::isWorkingChanged);
    QVERIFY(QuillstemTest::runTask(model->install(false)));
    QCOMPARE(model->errorMessage(), message);
    QCOMPARE(model->state(), State::updateAvailable());
    QVERIFY(!model->isWorking());
    // Two working signals: one when the install starts and one when it ends.
    QCOMPARE(working.count(), 2);
}

// Uninstall reaches the action only for items the model recognises, that is installed or an
// update. Nothing and every conflict leave the state untouched without a call.
void TestCommandLineToolSettingsModel::uninstallOnlyWhatIsQuillstems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("removes");
    QTest::newRow("current launcher") << "current launcher" << true;
    QTest::newRow("previous launcher") << "previous launcher" << true;
    QTest::newRow("link to the bundled tool") << "link to the bundled tool" << true;
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("another file") << "another file" << false;
    QTest::newRow("link to another file") << "link to another file" << false;
    QTest::newRow("dangling link") << "dangling link" << false;
    // Without the run bit the current script counts as a conflict, so it is not removed.
    QTest::newRow("launcher without the run bit")
            << "current launcher without the run bit" << false;
}

void TestCommandLineToolSettingsModel::uninstallOnlyWhatIsQuillstems()
{
    QFETCH(QString, item);
    QFETCH(bool, removes);
    QVERIFY(setUp(item));
    FakeActions actions;
    const QString launcher = m_world->launcherPath();
    // Deletes the launcher the way a real uninstall would, so the model's check afterwards finds
    // notInstalled.
    actions.effect = [launcher] {
        QFile::remove(launcher);
    };
    const auto model = m_world->makeModel(actions.install(), actions.uninstall());
    model->refresh();
    const State before = model->state();
    QVERIFY(QuillstemTest::runTask(model->uninstall()));
    QCOMPARE(actions.log->uninstalls, removes ? 1 : 0);
    QCOMPARE(model->state(), removes ? State::notInstalled() : before);
    QCOMPARE(model->errorMessage(), std::nullopt);
    if (removes) {
        QCOMPARE(actions.log->sources, QList<QUrl>{QUrl::fromLocalFile(m_world->bundledTool())});
        QCOMPARE(actions.log->destinations, QList<QUrl>{QUrl::fromLocalFile(launcher)});
    }
}

// The fake removes nothing, so after a successful answer the model's check still finds the
// launcher. It keeps installed and sets the message.
void TestCommandLineToolSettingsModel::uninstallThatLeavesTheItem()
{
    QVERIFY(setUp(QStringLiteral("current launcher")));
    FakeActions actions;
    const auto model = m_world->makeModel(actions.install(), actions.uninstall());
    model->refresh();
    QVERIFY(QuillstemTest::runTask(model->uninstall()));
    QCOMPARE(actions.log->uninstalls, 1);
    QCOMPARE(model->state(), State::installed());
    QCOMPARE(model->errorMessage(),
             QStringLiteral(
                     "The command uninstaller finished, but the installed link still exists."));
    QVERIFY(!model->isWorking());
}

void TestCommandLineToolSettingsModel::failedUninstall()
{
    // A link to the bundled tool is updateAvailable, so both uninstall and the later install reach
    // the action. Both get this failing answer.
    QVERIFY(setUp(QStringLiteral("link to the bundled tool")));
    FakeActions actions;
    actions.answer
            = std::unexpected(osascriptFailure(1, QStringLiteral("execution error: denied (1)")));
    const auto model = m_world->makeModel(actions.install(), actions.uninstall());
    model->refresh();
    QVERIFY(QuillstemTest::runTask(model->uninstall()));
    QCOMPARE(model->errorMessage(), QStringLiteral("execution error: denied (1)"));
    QCOMPARE(model->state(), State::updateAvailable());
    QVERIFY(!model->isWorking());

    // The next action starts without the old message, then shows its own.
    QSignalSpy messages(model.get(), &CommandLineToolSettingsModel::errorMessageChanged);
    QVERIFY(QuillstemTest::runTask(model->install(false)));
    QCOMPARE(messages.count(), 2);
    // The message was cleared at the start (first signal) and then set again by the same failure
    // (second signal).
    QCOMPARE(model->errorMessage(), QStringLiteral("execution error: denied (1)"));
}

void TestCommandLineToolSettingsModel::workingBlocksBothActionsButNotRefresh()
{
    QVERIFY(setUp(QStringLiteral("current launcher")));
    // The gate holds the first uninstall inside respond until it is opened below.
    FakeRunGate gate;
    FakeActions actions;
    actions.gate = &gate;
    const QString launcher = m_world->launcherPath();
    actions.effect = [launcher] {
        QFile::remove(launcher);
    };
    const auto model = m_world->makeModel(actions.install(), actions.uninstall());
    model->refresh();

    // The task is kept, not awaited, so the model stays working while the other calls are made.
    auto removal = model->uninstall();
    QVERIFY(model->isWorking());
    // While working, all three calls return at once. The log shows only the first uninstall and no
    // install.
    QVERIFY(QuillstemTest::runTask(model->install(false)));
    QVERIFY(QuillstemTest::runTask(model->install(true)));
    QVERIFY(QuillstemTest::runTask(model->uninstall()));
    QCOMPARE(actions.log->uninstalls, 1);
    QVERIFY(actions.log->installs.isEmpty());

    // Someone else changes the launcher path meanwhile: a refresh shows it at once.
    QVERIFY(QFile::remove(launcher));
    QVERIFY(m_world->putLauncher(CommandLauncherScripts::legacyLauncherScript()));
    // refresh is not blocked by working: it reads the new legacy launcher at once.
    model->refresh();
    QCOMPARE(model->state(), State::updateAvailable());
    QVERIFY(model->isWorking());

    // Opening the gate lets respond run its effect, which deletes the legacy launcher put there
    // above, and return success. The model's check then finds notInstalled.
    Q_EMIT gate.opened();
    QVERIFY(QuillstemTest::runTask(std::move(removal)));
    QVERIFY(!model->isWorking());
    QCOMPARE(model->state(), State::notInstalled());
    QCOMPARE(model->errorMessage(), std::nullopt);
}

void TestCommandLineToolSettingsModel::publishesOnlyChanges()
{
    QVERIFY(setUp(QStringLiteral("current launcher")));
    // The first refresh moves from notInstalled to installed, giving the first signal. The second
    // refresh reads the same state and stays silent.
    const auto model = m_world->makeModel(FakeActions().install(), FakeActions().uninstall());
    QSignalSpy states(model.get(), &CommandLineToolSettingsModel::stateChanged);
    model->refresh();
    model->refresh();
    QCOMPARE(states.count(), 1);
    QVERIFY(QFile::remove(m_world->launcherPath()));
    // A link to "/elsewhere" is a conflict carrying that path, giving the second signal.
    QVERIFY(m_world->putLink(QStringLiteral("/elsewhere")));
    model->refresh();
    QCOMPARE(states.count(), 2);
    QVERIFY(QFile::remove(m_world->launcherPath()));
    QVERIFY(m_world->putLink(QStringLiteral("/elsewhere/else")));
    model->refresh();
    QCOMPARE(states.count(), 3); // the same case with another path is a change
}

QS_REGISTER_TEST(TestCommandLineToolSettingsModel);
#include "tst_CommandLineToolSettingsModel.moc"

/*
 * Runs CommandLineToolInstaller against a fake process runner that writes into m_log. For each
 * test, init makes a fresh log and installer() builds an installer rooted at m_root, with
 * m_temporary as its temporary folder. run() turns an operation label into an install or uninstall
 * call; the tests then check the single osascript command, the three launcher files and their
 * modes, and how each failure becomes a CommandLineToolInstallerError. cleanup requires
 * m_temporary to be empty after every test, so every success and failure path must remove the
 * private folder it made.
 */
#include "LauncherFiles.h"
#include "LauncherRunLog.h"
#include "Services/CommandLauncherAdministratorScript.h"
#include "Services/CommandLauncherScripts.h"
#include "Services/CommandLineToolInstaller.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>

using Replacement = CommandLauncherReplacement;
using Result = CommandLineToolInstaller::Result;

// The installer's own steps with the privileged run answered by a fake: what it hands
// "/usr/bin/osascript", the temporary files it makes for it, and how it reports each outcome.
// The whole road through the stand-in "osascript" is in tst_CommandLauncherEndToEnd.
class TestCommandLineToolInstaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void privilegedCommand_data();
    void privilegedCommand();
    void pathsAreStandardized();
    void invalidDestinationTouchesNothing_data();
    void invalidDestinationTouchesNothing();
    void nonZeroExitCarriesTheResult_data();
    void nonZeroExitCarriesTheResult();
    void launchFailureIsPassedOn();
    void missingOsascriptUnderTheRoot();
    void cancelledBeforeTheRunStartsNothing();
    void cancelledWhileRunning();
    void temporaryFolderThatCannotBeMade();
    void failedWriteLeavesNothing();
    void defaultTemporaryFolderIsTheUsers();

private:
    // By default the fake answers as a run that exited 0; a gate, when given, is handed to the
    // fake as well.
    CommandLineToolInstaller installer(ProcessRunning::Result answer = FakeProcessRunner::exited(0),
                                       QPointer<FakeRunGate> gate = {}) const;
    QString destination() const
    {
        return m_root.path() + QStringLiteral("/usr/local/bin/quillstem");
    }
    static QString source()
    {
        return QStringLiteral("/Applications/Quillstem.app/Contents/Helpers/quillstem");
    }
    QCoro::Task<Result> run(const CommandLineToolInstaller &installer,
                            const QString &operation,
                            const QUrl &destination,
                            std::stop_token stopToken = {}) const;

    // Armed in init and checked in cleanup; a non-empty string from verify becomes the failure
    // message.
    ProcessGuard m_guard;
    QTemporaryDir m_root;
    QTemporaryDir m_temporary;
    // Shared with the fake runner factory, so commands, runner counts and captured launcher files
    // can be read here after the run.
    std::shared_ptr<FakeRunLog> m_log;
};

CommandLineToolInstaller TestCommandLineToolInstaller::installer(ProcessRunning::Result answer,
                                                                 QPointer<FakeRunGate> gate) const
{
    // The fake factory gets the log, so each runner it makes and each command it sees is recorded
    // for the test to inspect.
    return CommandLineToolInstaller(
            SystemPaths(m_root.path()),
            m_temporary.path(),
            launcherRunnerFactory(m_log, std::move(answer), std::move(gate)));
}

// Maps a label to a call: "uninstall" goes to uninstall, "install, managed" to managedOnly,
// "install, confirmed" to confirmed, and any other label, such as "install", to Replacement::none.
QCoro::Task<Result> TestCommandLineToolInstaller::run(const CommandLineToolInstaller &installer,
                                                      const QString &operation,
                                                      const QUrl &destination,
                                                      std::stop_token stopToken) const
{
    const QUrl tool = QUrl::fromLocalFile(source());
    if (operation == QLatin1String("uninstall"))
        return installer.uninstall(tool, destination, std::move(stopToken));
    const Replacement replacement = operation == QLatin1String("install, managed")
            ? Replacement::managedOnly
            : operation == QLatin1String("install, confirmed") ? Replacement::confirmed
                                                               : Replacement::none;
    return installer.install(tool, destination, replacement, std::move(stopToken));
}

void TestCommandLineToolInstaller::init()
{
    QVERIFY(m_root.isValid());
    QVERIFY(m_temporary.isValid());
    // A fresh log per test keeps runnersMade and commands counting from zero.
    m_log = std::make_shared<FakeRunLog>();
    m_guard.arm();
}

void TestCommandLineToolInstaller::cleanup()
{
    // Checked before the guard, whatever path the test took, so a leftover private folder fails
    // even a test that passed.
    QCOMPARE(LauncherFiles::namesIn(m_temporary.path()), QStringList());
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

// The replacement choice becomes argument 9: none gives "false", managedOnly gives "managed" and
// confirmed gives "true"; uninstall always passes "false".
void TestCommandLineToolInstaller::privilegedCommand_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("flag");
    QTest::newRow("install, nothing in the way") << "install"
                                                 << "install"
                                                 << "false";
    QTest::newRow("install over Quillstem's own launcher") << "install, managed"
                                                           << "install"
                                                           << "managed";
    QTest::newRow("install after the user confirmed") << "install, confirmed"
                                                      << "install"
                                                      << "true";
    QTest::newRow("uninstall") << "uninstall"
                               << "uninstall"
                               << "false";
}

void TestCommandLineToolInstaller::privilegedCommand()
{
    QFETCH(QString, operation);
    QFETCH(QString, action);
    QFETCH(QString, flag);
    QS_AWAIT(result, run(installer(), operation, QUrl::fromLocalFile(destination())));
    QVERIFY_EXPECTED(result);

    // Exactly one runner is made and one command is run, even for a confirmed install.
    QCOMPARE(m_log->runnersMade, 1);
    QCOMPARE(m_log->commands.size(), 1);
    const Command command = m_log->commands.constFirst();
    // osascript is found under the system root given to SystemPaths, not at the host's own
    // /usr/bin.
    QCOMPARE(command.executableURL,
             QUrl::fromLocalFile(m_root.path() + QStringLiteral("/usr/bin/osascript")));
    QCOMPARE(command.environment, Command::applicationEnvironment());
    QVERIFY(!command.currentDirectoryURL);
    const QStringList &arguments = command.arguments;
    // Layout: 0 "-e", 1 the script, 2 "--", 3 action, 4 source, 5 to 7 the current, previous and
    // legacy launcher files, 8 destination, 9 flag.
    QCOMPARE(arguments.size(), 10);
    QCOMPARE(arguments.at(0), QStringLiteral("-e"));
    QCOMPARE(arguments.at(1), CommandLauncherAdministratorScript::text());
    QCOMPARE(arguments.at(2), QStringLiteral("--"));
    QCOMPARE(arguments.at(3), action);
    QCOMPARE(arguments.at(4), source());
    QCOMPARE(arguments.at(8), destination());
    QCOMPARE(arguments.at(9), flag);

    // The three texts in files named as Quillstem names them, inside one fresh folder only its
    // owner can enter, in the temporary folder it was given.
    const QStringList prefixes{QStringLiteral("quillstem-launcher-"),
                               QStringLiteral("quillstem-previous-launcher-"),
                               QStringLiteral("quillstem-legacy-launcher-")};
    // The files' folder must sit directly inside m_temporary, one level down.
    const QString privateFolder = QFileInfo(arguments.at(5)).path();
    QCOMPARE(QFileInfo(privateFolder).path(), m_temporary.path());
    for (int index = 0; index < 3; ++index) {
        const QString path = arguments.at(5 + index);
        QCOMPARE(QFileInfo(path).path(), privateFolder);
        // The name is the prefix followed by an uppercase UUID in 8-4-4-4-12 hex groups.
        const QRegularExpression name(QRegularExpression::anchoredPattern(
                QRegularExpression::escape(prefixes.at(index))
                + QStringLiteral("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
        QVERIFY2(name.match(QFileInfo(path).fileName()).hasMatch(), qPrintable(path));
    }
    const QList<QByteArray> expectedTexts{CommandLauncherScripts::launcherScript().toUtf8(),
                                          CommandLauncherScripts::previousLauncherScript().toUtf8(),
                                          CommandLauncherScripts::legacyLauncherScript().toUtf8()};
    // The folder is already gone by the check below, so these contents and modes come from the
    // log, not from disk.
    QCOMPARE(m_log->launcherFiles.constFirst(), expectedTexts);
    // Four modes in this order: 0700 for the private folder, so only its owner can enter, then
    // 0600 for each of the three files.
    QCOMPARE(m_log->launcherModes.constFirst(), (QList<int>{0700, 0600, 0600, 0600}));
    QVERIFY(!LauncherFiles::itemExists(privateFolder));
}

void TestCommandLineToolInstaller::pathsAreStandardized()
{
    // Doubled slashes, "." segments and a trailing slash in both URLs must come out as the plain
    // source() and destination() forms in arguments 4 and 8.
    const QString written = m_root.path() + QStringLiteral("//usr/./local/bin/quillstem/");
    QS_AWAIT(result,
             installer().install(
                     QUrl::fromLocalFile(QStringLiteral(
                             "/Applications/./Quillstem.app//Contents/Helpers/quillstem")),
                     QUrl::fromLocalFile(written),
                     Replacement::none));
    QVERIFY_EXPECTED(result);
    const QStringList arguments = m_log->commands.constFirst().arguments;
    QCOMPARE(arguments.at(4), source());
    QCOMPARE(arguments.at(8), destination());
}

void TestCommandLineToolInstaller::invalidDestinationTouchesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QUrl>("destination");
    const QString root = m_root.path();
    // None of these is accepted: another name, the parent folder, a path below the launcher,
    // "quillstem/../other" (which resolves to bin/other), the real path outside m_root, and a
    // non-file URL. Crossing them with two operations gives 12 rows.
    const QList<std::pair<const char *, QUrl>> destinations{
            {"another name",
             QUrl::fromLocalFile(root + QStringLiteral("/usr/local/bin/quillstem2"))},
            {"the folder", QUrl::fromLocalFile(root + QStringLiteral("/usr/local/bin"))},
            {"below the launcher path",
             QUrl::fromLocalFile(root + QStringLiteral("/usr/local/bin/quillstem/x"))},
            {"leaving through ..",
             QUrl::fromLocalFile(root + QStringLiteral("/usr/local/bin/quillstem/../other"))},
            {"the path outside the system root",
             QUrl::fromLocalFile(QStringLiteral("/usr/local/bin/quillstem"))},
            {"no file URL", QUrl(QStringLiteral("https://example.com/usr/local/bin/quillstem"))},
    };
    for (const QString &operation :
         {QStringLiteral("install, confirmed"), QStringLiteral("uninstall")}) {
        for (const auto &[tag, url] : destinations)
            QTest::addRow("%s: %s", qPrintable(operation), tag) << operation << url;
    }
}

void TestCommandLineToolInstaller::invalidDestinationTouchesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QUrl, destination);
    QS_AWAIT(result, run(installer(), operation, destination));
    QVERIFY(!result);
    QCOMPARE(result.error(), CommandLineToolInstallerError::invalidDestination());
    QCOMPARE(result.error().description(),
             QStringLiteral("Quillstem only installs its command at /usr/local/bin/quillstem."));
    // The destination is rejected before any runner is made, and cleanup confirms that no
    // temporary folder was created either.
    QCOMPARE(m_log->runnersMade, 0);
}

// The description is built from the output: with none it names the status, otherwise it is stdout
// and stderr trimmed and joined by a newline. So " partial" and "failed\n" become
// "partial\nfailed".
void TestCommandLineToolInstaller::nonZeroExitCarriesTheResult_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");
    QTest::addColumn<QString>("description");
    QTest::newRow("refusal, no output")
            << 73 << QString() << QString() << "osascript exited with status 73.";
    QTest::newRow("cancelled prompt")
            << 1 << QString() << "0:1949: execution error: User canceled. (-128)\n"
            << "0:1949: execution error: User canceled. (-128)";
    QTest::newRow("output on both streams") << 1 << " partial"
                                            << "failed\n"
                                            << "partial\nfailed";
}

void TestCommandLineToolInstaller::nonZeroExitCarriesTheResult()
{
    QFETCH(int, status);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);
    QFETCH(QString, description);
    QS_AWAIT(result,
             run(installer(FakeProcessRunner::exited(status, standardOutput, standardError)),
                 "install",
                 QUrl::fromLocalFile(destination())));
    QVERIFY(!result);
    const CommandLineToolInstallerError &error = result.error();
    // A non-zero exit is wrapped as a command error that carries the full result, including the
    // exact command the fake recorded.
    QCOMPARE(error.kind, CommandLineToolInstallerError::Kind::command);
    QCOMPARE(error.commandError.kind, CommandRunnerError::Kind::nonZeroExit);
    QVERIFY(error.commandError.result);
    QCOMPARE(error.commandError.result->terminationStatus, status);
    QCOMPARE(error.commandError.result->command, m_log->commands.constFirst());
    QCOMPARE(error.description(), description);
    // Even the row whose stderr reports a user cancel (-128) is not treated as a cancellation;
    // only the stop token counts as one.
    QVERIFY(!error.isCancellation());
}

void TestCommandLineToolInstaller::launchFailureIsPassedOn()
{
    const Command missing{QUrl::fromLocalFile(QStringLiteral("/usr/bin/osascript"))};
    // The fake answers with a launch failure instead of an exit, and the installer must pass that
    // error on unchanged.
    const auto failure = CommandRunnerError::unableToLaunch(
            missing, QStringLiteral("No such file or directory"));
    QS_AWAIT(result,
             run(installer(std::unexpected(failure)),
                 "uninstall",
                 QUrl::fromLocalFile(destination())));
    QVERIFY(!result);
    QCOMPARE(result.error(), CommandLineToolInstallerError::command(failure));
    QCOMPARE(result.error().description(),
             QStringLiteral("Unable to launch osascript: No such file or directory"));
}

// The real runner against a root without the tool: the files are still cleaned up.
void TestCommandLineToolInstaller::missingOsascriptUnderTheRoot()
{
    // With no runner factory the installer uses its own runner. The operating system's error text
    // varies, so only the description's prefix is checked.
    const CommandLineToolInstaller real(SystemPaths(m_root.path()), m_temporary.path());
    QS_AWAIT(result,
             real.install(QUrl::fromLocalFile(source()),
                          QUrl::fromLocalFile(destination()),
                          Replacement::none));
    QVERIFY(!result);
    QCOMPARE(result.error().kind, CommandLineToolInstallerError::Kind::command);
    QCOMPARE(result.error().commandError.kind, CommandRunnerError::Kind::unableToLaunch);
    QVERIFY2(
            result.error().description().startsWith(QStringLiteral("Unable to launch osascript: ")),
            qPrintable(result.error().description()));
}

void TestCommandLineToolInstaller::cancelledBeforeTheRunStartsNothing()
{
    std::stop_source stop;
    // The stop is requested before the call, so the installer must return a cancellation without
    // sending any command to the runner.
    stop.request_stop();
    QS_AWAIT(result,
             run(installer(), "install", QUrl::fromLocalFile(destination()), stop.get_token()));
    QVERIFY(!result);
    QVERIFY(result.error().isCancellation());
    QVERIFY(m_log->commands.isEmpty());
}

void TestCommandLineToolInstaller::cancelledWhileRunning()
{
    FakeRunGate gate;
    std::stop_source stop;
    // The task has already started when run returns: the command is logged and one private folder
    // exists while the gated fake is still open.
    auto task = run(installer(FakeProcessRunner::exited(0), &gate),
                    "uninstall",
                    QUrl::fromLocalFile(destination()),
                    stop.get_token());
    QCOMPARE(m_log->commands.size(), 1);
    QCOMPARE(LauncherFiles::namesIn(m_temporary.path()).size(), 1);
    // Stopping only now shows that cancelling a pending run still gives a cancellation, and
    // cleanup confirms the folder was then removed.
    stop.request_stop();
    QS_AWAIT(result, std::move(task));
    QVERIFY(!result);
    QVERIFY(result.error().isCancellation());
}

void TestCommandLineToolInstaller::temporaryFolderThatCannotBeMade()
{
    // A regular file stands where the temporary folder should be, so nothing can be created inside
    // it.
    const QString blocked = m_temporary.filePath(QStringLiteral("not a folder"));
    QVERIFY(LauncherFiles::writeFile(blocked, "in the way", false));
    const CommandLineToolInstaller blockedInstaller(
            SystemPaths(m_root.path()),
            blocked,
            launcherRunnerFactory(m_log, FakeProcessRunner::exited(0)));
    QS_AWAIT(result,
             blockedInstaller.install(QUrl::fromLocalFile(source()),
                                      QUrl::fromLocalFile(destination()),
                                      Replacement::none));
    QVERIFY(!result);
    QCOMPARE(result.error().kind, CommandLineToolInstallerError::Kind::temporaryFile);
    QVERIFY2(result.error().description().startsWith(
                     QStringLiteral("Could not create a temporary folder in ") + blocked),
             qPrintable(result.error().description()));
    QVERIFY2(result.error().description().endsWith(u'.'), qPrintable(result.error().description()));
    // Making the private folder fails before any runner is made.
    QCOMPARE(m_log->runnersMade, 0);
    // Removed so that cleanup sees an empty m_temporary.
    QVERIFY(QFile::remove(blocked));
}

// A file size limit below the launcher's length makes the first write fail half-way, as a full
// disk would.
void TestCommandLineToolInstaller::failedWriteLeavesNothing()
{
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process; ignoring it
    // makes the write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 100 bytes is less than the current launcher's 760, so the first of the three files is cut
    // off part-way.
    limited.rlim_cur = 100;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto result = QuillstemTest::runTask(
            run(installer(), "install, managed", QUrl::fromLocalFile(destination())));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(result);
    QVERIFY(!*result);
    const CommandLineToolInstallerError &error = result->error();
    // The error names the file that failed, inside m_temporary, with the current-launcher prefix;
    // no runner is made, and cleanup confirms the partial file and its folder are gone.
    QCOMPARE(error.kind, CommandLineToolInstallerError::Kind::temporaryFile);
    QVERIFY2(
            error.description().startsWith(QStringLiteral("Could not write ") + m_temporary.path()),
            qPrintable(error.description()));
    QVERIFY2(error.description().contains(QStringLiteral("/quillstem-launcher-")),
             qPrintable(error.description()));
    QVERIFY2(error.description().endsWith(u'.'), qPrintable(error.description()));
    QCOMPARE(m_log->runnersMade, 0);
}

void TestCommandLineToolInstaller::defaultTemporaryFolderIsTheUsers()
{
    // A null result from qgetenv means TMPDIR was unset, which the restore below tells apart from
    // an empty value.
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    // An empty temporary-folder argument makes the installer use TMPDIR, which points at
    // m_temporary for this test.
    const CommandLineToolInstaller userTemporary(
            SystemPaths(m_root.path()),
            QString(),
            launcherRunnerFactory(m_log, FakeProcessRunner::exited(1)));
    auto result = QuillstemTest::runTask(userTemporary.uninstall(
            QUrl::fromLocalFile(source()), QUrl::fromLocalFile(destination())));
    // The environment is restored before any check, so a failure cannot leak the changed TMPDIR
    // into later tests.
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
    QVERIFY(result);
    QVERIFY(!*result);
    QCOMPARE(m_log->commands.size(), 1);
    // The fake exits 1, so the result is an error, but the command was still run, and argument 5's
    // grandparent must be the folder TMPDIR named.
    QCOMPARE(QFileInfo(QFileInfo(m_log->commands.constFirst().arguments.at(5)).path()).path(),
             m_temporary.path());
}

QS_REGISTER_TEST(TestCommandLineToolInstaller);
#include "tst_CommandLineToolInstaller.moc"

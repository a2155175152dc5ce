/*
 * Runs the built tool against one application, which initTestCase starts and cleanupTestCase
 * quits, and which every slot shares together with the "Sample" configuration. Most checks read
 * the commands the tool suggests with ToolRun::suggestedCommands and run them as written through
 * follow, so both the wording and the order of the suggestions are pinned. Slots that change the
 * sample project's xcode-standin.json write its original bytes back so later slots build normally.
 * runFollowsItsSuggestions ends its run with a stop, because only one operation may run at a time.
 */
#include "ApplicationForTheTool.h"
#include "Services/CommandLineToolInstaller.h"
#include "ToolRun.h"
#include "ViewModels/Settings/CommandLineToolSettingsModel.h"
#include "Views/Settings/SettingsCopyCommandButton.h"
#include "support/CoroutineTest.h"
#include "support/ProgramStart.h"
#include "support/TestBounds.h"
#include "support/TestData.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The built tool against the real application on a stand-in root, over its real socket, once
// there is a configuration: the next steps Quillstem's answers suggest for a run, a build and
// their failures (followed exactly as written), and the managed launcher that runs the tool once
// installed.
class TestSuggestedCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void runFollowsItsSuggestions();
    void failingBuildShowsItsErrors();
    void aFailureShowsWhatBroke_data();
    void aFailureShowsWhatBroke();
    void helpOfTheAgentsPane();
    void launcherInstalledThroughTheAgentsModelRunsTheTool();

private:
    // The application's start and quit both report failure as non-empty text.
    ApplicationForTheTool m_application;
};

void TestSuggestedCommands::initTestCase()
{
    // An empty string means the application came up, and any other text is the reason shown by
    // QVERIFY2.
    const QString failed = m_application.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The configuration every check here runs, builds and fails with, made as a person makes it.
    const ToolRun created
            = m_application.tool({QStringLiteral("config"),
                                  QStringLiteral("create"),
                                  QStringLiteral("--project"),
                                  m_application.application().root().sampleProjectPath(),
                                  QStringLiteral("--name"),
                                  QStringLiteral("Sample"),
                                  QStringLiteral("--destination"),
                                  QStringLiteral("iPhone 16 Pro"),
                                  QStringLiteral("--activate")});
    // Both the status and the "Created Sample." prefix are checked, so a zero exit that printed
    // something else still fails.
    QVERIFY2(created.status == 0 && created.out.startsWith(QLatin1String("Created Sample.")),
             created.describe().constData());
}

void TestSuggestedCommands::cleanupTestCase()
{
    const QString failed = m_application.quit();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestSuggestedCommands::runFollowsItsSuggestions()
{
    // Starting a run returns at once with status 0, and firstUuid picks the operation's identifier
    // out of the output for the later commands.
    const ToolRun started = m_application.tool({QStringLiteral("run"), QStringLiteral("Sample")});
    QVERIFY2(started.status == 0, started.describe().constData());
    const QString operation = ToolRun::firstUuid(started.out);
    QVERIFY2(!operation.isEmpty(), started.describe().constData());

    // Comparing the whole list pins exactly one suggestion, built from that identifier, so any
    // extra suggestion fails the check.
    const QStringList toRunning = ToolRun::suggestedCommands(started.out);
    QCOMPARE(toRunning,
             QStringList{QStringLiteral("quillstem operation wait ") + operation
                         + QStringLiteral(" --until running")});
    const ToolRun running = m_application.follow(toRunning.first());
    QVERIFY2(running.status == 0 && running.out.startsWith(QLatin1String("run of Sample: running")),
             running.describe().constData());
    // Not on a terminal, progress comes as plain lines.
    QVERIFY2(running.err.contains(QLatin1String("run of Sample: ")),
             running.describe().constData());
    // A carriage return would mean progress redrawn in place, which is only wanted on a terminal.
    QVERIFY2(!running.err.contains(QLatin1Char('\r')), running.describe().constData());

    // While it runs, the diagnosis suggests waiting for its end: started now, it ends with the
    // stop below.
    const ToolRun diagnosis = m_application.tool(
            {QStringLiteral("operation"), QStringLiteral("diagnose"), operation});
    QVERIFY2(diagnosis.status == 0, diagnosis.describe().constData());
    const QStringList toEnd = ToolRun::suggestedCommands(diagnosis.out);
    QCOMPARE(toEnd,
             QStringList{QStringLiteral("quillstem operation wait ") + operation
                         + QStringLiteral(" --until exited")});
    // This wait blocks until the run exits, which happens only after the stop further down. It
    // therefore runs as a separate QProcess rather than through the blocking tool helper.
    QProcess waiting;
    waiting.setProcessEnvironment(m_application.environment());
    waiting.start(ToolRun::toolPath(), ToolRun::argumentsOf(toEnd.first()));
    QVERIFY2(waiting.waitForStarted(), qPrintable(ProgramStart::failure(waiting)));
    // The spy is connected before any event loop runs, so the finished signal cannot be missed.
    QSignalSpy waited(&waiting, &QProcess::finished);

    // Only one operation runs at a time: another is refused as busy, with the ways out and
    // whose operation holds Quillstem, with how to wait for it.
    const ToolRun busy = m_application.tool({QStringLiteral("build"), QStringLiteral("Sample")});
    // A refused operation exits with status 75 and names "(busy)" on stderr instead of starting.
    QVERIFY2(busy.status == 75 && busy.err.contains(QLatin1String("(busy)")),
             busy.describe().constData());
    QVERIFY2(busy.err.contains(QStringLiteral("Quillstem is busy with the run of Sample "
                                              "(operation %1), started by the command line or an "
                                              "agent.")
                                       .arg(operation)),
             busy.describe().constData());
    // Waiting for someone else's operation is bounded (a run lasts until it is stopped), and
    // the advice says for whom Quillstem's own "quillstem stop" is.
    const QStringList ways = ToolRun::suggestedCommands(busy.err);
    // Four suggestions in a fixed order: status, stop, the wait with a 600-second timeout
    // appended, and stop again. The code below uses indexes 0 and 1, so reordering the list breaks
    // it.
    QCOMPARE(ways,
             (QStringList{QStringLiteral("quillstem status"),
                          QStringLiteral("quillstem stop"),
                          toEnd.first() + QStringLiteral(" --timeout 600"),
                          QStringLiteral("quillstem stop")}));
    QVERIFY2(busy.err.contains(QLatin1String("Stop it only if it is your own operation: "
                                             "'quillstem stop' ends whatever runs, whoever "
                                             "started it.")),
             busy.describe().constData());
    // A wait that runs out first says so, and leaves the operation alone.
    const ToolRun impatient
            = m_application.tool(ToolRun::argumentsOf(toEnd.first())
                                 + QStringList{QStringLiteral("--timeout"), QStringLiteral("1")});
    // A one-second wait on a still-running operation ends with status 124 and that message. The
    // operation is checked below to be still alive.
    QVERIFY2(impatient.status == 124
                     && impatient.err.contains(QLatin1String(
                             "quillstem: the operation did not reach 'exited' within 1 s.")),
             impatient.describe().constData());
    const ToolRun status = m_application.follow(ways.at(0));
    QVERIFY2(status.status == 0 && status.out.contains(operation), status.describe().constData());
    // The last 20 log lines of the operation should include a stage header marker.
    const ToolRun tail = m_application.tool({QStringLiteral("logs"),
                                             QStringLiteral("--operation"),
                                             operation,
                                             QStringLiteral("--tail"),
                                             QStringLiteral("20")});
    QVERIFY2(tail.status == 0 && tail.out.contains(QLatin1String("=== Quillstem stage: ")),
             tail.describe().constData());
    // The background wait must still be blocked here, before the stop; otherwise it ended without
    // the run ending.
    QVERIFY2(waiting.state() == QProcess::Running, "the wait ended before the operation");
    const ToolRun stop = m_application.follow(ways.at(1));
    QVERIFY2(stop.status == 0 && stop.out.contains(QLatin1String("Stop requested.")),
             stop.describe().constData());

    // Checking the count first covers a finished signal already delivered while follow ran, and
    // the wait is bounded by hangBoundMs.
    QVERIFY(waited.count() > 0 || waited.wait(QuillstemTest::hangBoundMs(30000)));
    const QString waitedOut = QString::fromUtf8(waiting.readAllStandardOutput());
    QCOMPARE(waiting.exitCode(), 0);
    // A stopped run is a normal end for the wait: exit code 0 with a "stopped" headline.
    QVERIFY2(waitedOut.startsWith(QLatin1String("run of Sample: stopped")), qPrintable(waitedOut));
}

void TestSuggestedCommands::failingBuildShowsItsErrors()
{
    const StandinRoot &root = m_application.application().root();
    // The original bytes are kept before setSampleSection rewrites the file, so they can be
    // written back at the end.
    QFile side(root.sampleProjectPath() + QStringLiteral("/xcode-standin.json"));
    QVERIFY(side.open(QIODevice::ReadOnly));
    const QByteArray original = side.readAll();
    side.close();
    // One compiler error placed in the build section makes the next build fail with exactly that
    // message.
    const QJsonObject error{
            {QStringLiteral("file"), QStringLiteral("SampleApp/ContentView.swift")},
            {QStringLiteral("line"), 12},
            {QStringLiteral("column"), 9},
            {QStringLiteral("message"), QStringLiteral("cannot find 'items' in scope")}};
    QVERIFY(root.setSampleSection(QStringLiteral("build"),
                                  QJsonObject{{QStringLiteral("errors"), QJsonArray{error}}}));
    const ToolRun started = m_application.tool({QStringLiteral("build"), QStringLiteral("Sample")});
    QVERIFY2(started.status == 0, started.describe().constData());
    const QString operation = ToolRun::firstUuid(started.out);
    QCOMPARE(ToolRun::suggestedCommands(started.out),
             QStringList{QStringLiteral("quillstem operation wait ") + operation
                         + QStringLiteral(" --until exited")});

    // The headline and the error lines, not the whole record; the status says it failed.
    const ToolRun waited = m_application.follow(ToolRun::suggestedCommands(started.out).first());
    // Waiting on a failed operation exits 1, where a successful wait exits 0.
    QVERIFY2(waited.status == 1, waited.describe().constData());
    QVERIFY2(waited.out.startsWith(QLatin1String("build of Sample: failed")),
             waited.describe().constData());
    QVERIFY2(waited.out.contains(QLatin1String("Errors:\n"))
                     && waited.out.contains(QLatin1String("cannot find 'items' in scope")),
             waited.describe().constData());

    const ToolRun diagnosis = m_application.tool(
            {QStringLiteral("operation"), QStringLiteral("diagnose"), operation});
    // The diagnosis names the failed stage and suggests only the logs command with --errors for
    // this operation.
    QVERIFY2(diagnosis.status == 0 && diagnosis.out.contains(QLatin1String("Failed stage: build")),
             diagnosis.describe().constData());
    const QStringList suggested = ToolRun::suggestedCommands(diagnosis.out);
    QCOMPARE(suggested,
             QStringList{QStringLiteral("quillstem logs --operation ") + operation
                         + QStringLiteral(" --errors")});
    const ToolRun errors = m_application.follow(suggested.first());
    QVERIFY2(errors.status == 0
                     && errors.out.contains(QLatin1String("cannot find 'items' in scope")),
             errors.describe().constData());
    // Builds succeed again for whatever follows.
    QVERIFY(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(side.write(original), original.size());
}

void TestSuggestedCommands::aFailureShowsWhatBroke_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QJsonObject>("behaviour");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("shown");

    // Each replaying section points at a log file under the test data and marks the step as
    // failing.
    const auto replaying = [](const QString &log) {
        return QJsonObject{{QStringLiteral("logFile"), QuillstemTest::testDataPath(log)},
                           {QStringLiteral("fails"), true}};
    };
    // In each row, every part but the last must appear both in the wait's output and in operation
    // show. The last part is looked for only in the diagnosis.
    QTest::newRow("a linker's missing symbol")
            << QStringLiteral("build")
            << replaying(QStringLiteral("failures/link-undefined-symbols.txt"))
            << QStringLiteral("build")
            << QStringList{
                       QStringLiteral("build of Sample: failed \u2014 Undefined symbol _foo, "
                                      "referenced from main in main.o\n"),
                       QStringLiteral("\nWhat broke:\n  Undefined symbols for architecture "
                                      "arm64:\n    \"_foo\", referenced from:\n        main "
                                      "in main.o\n    \"_sqlite3_open\", referenced from:\n"),
                       QStringLiteral("Likely cause: Xcode reported a build failure: the linker "
                                      "could not find symbols.")};
    QTest::newRow("a script step's reason")
            << QStringLiteral("build")
            << replaying(QStringLiteral("failures/step-script-fails.txt"))
            << QStringLiteral("build")
            << QStringList{QStringLiteral("build of Sample: failed \u2014 Build step \"Run "
                                          "Script\" (target 'Quarry') failed: swiftlint: command "
                                          "not found\n"),
                           QStringLiteral("\nWhat broke:\n  Linting Swift files in current working "
                                          "directory\n  /Users/me/"),
                           QStringLiteral("Likely cause: Xcode reported a build failure: a build "
                                          "step failed.")};
    // The app section gives two output lines, does not keep running until stopped, and ends by
    // SIGTRAP, so the run fails at runtime.
    QTest::newRow("a crashed app's end and last line")
            << QStringLiteral("app")
            << QJsonObject{{QStringLiteral("outputLines"),
                            QJsonArray{QStringLiteral("Loading the library"),
                                       QStringLiteral("Fatal error: Index out of range")}},
                           {QStringLiteral("runsUntilStopped"), false},
                           {QStringLiteral("exitSignal"), QStringLiteral("SIGTRAP")}}
            << QStringLiteral("run")
            << QStringList{QStringLiteral("run of Sample: failed \u2014 SampleApp ended by signal "
                                          "%1 (SIGTRAP): Fatal error: Index out of range\n")
                                   .arg(SIGTRAP),
                           QStringLiteral("\nThe app's last lines:\n"),
                           QStringLiteral("\n  Loading the library\n  Fatal error: Index out of "
                                          "range\nIt ended with signal %1 (SIGTRAP).\n")
                                   .arg(SIGTRAP),
                           QStringLiteral("Likely cause: The run failed: the app crashed. ")};
}

// What a person at a terminal sees of a failure: the headline, then the lines that explain it,
// whether waited for or asked for again, and the kind in the diagnosis.
void TestSuggestedCommands::aFailureShowsWhatBroke()
{
    QFETCH(QString, section);
    QFETCH(QJsonObject, behaviour);
    QFETCH(QString, command);
    QFETCH(QStringList, shown);
    const StandinRoot &root = m_application.application().root();
    QFile side(root.sampleProjectPath() + QStringLiteral("/xcode-standin.json"));
    QVERIFY(side.open(QIODevice::ReadOnly));
    const QByteArray original = side.readAll();
    side.close();
    // The guard writes the file back even when a later check returns early. A failing check inside
    // the lambda only leaves the lambda.
    const auto restore = qScopeGuard([&] {
        QVERIFY(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(side.write(original), original.size());
    });
    // The row's section is "build" or "app", so the same failure path covers both build and
    // runtime failures.
    QVERIFY(root.setSampleSection(section, behaviour));

    const ToolRun started = m_application.tool({command, QStringLiteral("Sample")});
    QVERIFY2(started.status == 0, started.describe().constData());
    const QString operation = ToolRun::firstUuid(started.out);
    // The wait is called directly rather than through a suggestion, and status 1 confirms the
    // operation failed.
    const ToolRun waited = m_application.tool({QStringLiteral("operation"),
                                               QStringLiteral("wait"),
                                               operation,
                                               QStringLiteral("--until"),
                                               QStringLiteral("exited")});
    QVERIFY2(waited.status == 1, waited.describe().constData());
    const ToolRun shownAgain
            = m_application.tool({QStringLiteral("operation"), QStringLiteral("show"), operation});
    QVERIFY2(shownAgain.status == 0, shownAgain.describe().constData());
    const ToolRun diagnosis = m_application.tool(
            {QStringLiteral("operation"), QStringLiteral("diagnose"), operation});
    QVERIFY2(diagnosis.status == 0, diagnosis.describe().constData());
    // first(size - 1) takes every part except the last, so each row needs at least one part.
    for (const QString &part : shown.first(shown.size() - 1)) {
        QVERIFY2(waited.out.contains(part), waited.describe().constData());
        QVERIFY2(shownAgain.out.contains(part), shownAgain.describe().constData());
    }
    QVERIFY2(diagnosis.out.contains(shown.constLast()), diagnosis.describe().constData());
}

void TestSuggestedCommands::helpOfTheAgentsPane()
{
    // The text the Agents pane copies, run as pasted.
    const ToolRun help = m_application.follow(SettingsCopyCommandButton::command());
    // Runs the Agents pane's copied text as pasted, and requires a usage line and three named
    // sections.
    QVERIFY2(help.status == 0 && help.out.startsWith(QLatin1String("usage: quillstem")),
             help.describe().constData());
    for (const char *section : {"Commands:", "Options:", "Exit status:"})
        QVERIFY2(help.out.contains(QLatin1String(section)), help.describe().constData());
}

void TestSuggestedCommands::launcherInstalledThroughTheAgentsModelRunsTheTool()
{
    const StandinRoot &root = m_application.application().root();
    // The temporary directory is removed when it goes out of scope; the installer uses it together
    // with the root's system paths.
    QTemporaryDir temporary;
    const CommandLineToolInstaller installer(root.systemPaths(), temporary.path());
    // The install and uninstall actions are bound to the same installer, and
    // /usr/local/bin/quillstem is the launcher's target path.
    CommandLineToolSettingsModel model(
            QUrl::fromLocalFile(ToolRun::toolPath()),
            QUrl::fromLocalFile(QStringLiteral("/usr/local/bin/quillstem")),
            root.systemPaths(),
            CommandLineToolSettingsModel::installAction(installer),
            CommandLineToolSettingsModel::uninstallAction(installer));
    // The model's state is only read after refresh has looked at the file system.
    model.refresh();
    // With the tool in the bundle, the launcher can be installed.
    QCOMPARE(model.state(), CommandLineToolInstallationState::notInstalled());
    // runTask drives the task returned by install(false) to completion. An empty errorMessage
    // confirms nothing went wrong, and on failure the message is shown.
    QVERIFY(QuillstemTest::runTask(model.install(false)));
    QVERIFY2(!model.errorMessage(), qPrintable(model.errorMessage().value_or(QString())));
    QCOMPARE(model.state(), CommandLineToolInstallationState::installed());

    // The launcher finds the application from QUILLSTEM_APP_PATH (the system's lookup is
    // macOS's) and runs its tool with every argument.
    QProcessEnvironment withApp = m_application.environment();
    // QUILLSTEM_APP_PATH is set to the path two directories above the one that holds the tool.
    withApp.insert(
            QStringLiteral("QUILLSTEM_APP_PATH"),
            QFileInfo(ToolRun::toolPath()).absoluteDir().absoluteFilePath(QStringLiteral("../..")));
    // pathOf places the launcher's absolute path inside the root, and the launcher is run through
    // bash with doctor as its argument.
    const QString launcher = root.pathOf(QStringLiteral("/usr/local/bin/quillstem"));
    const ToolRun doctor
            = ToolRun::of({launcher, QStringLiteral("doctor")}, withApp, QStringLiteral("bash"));
    QVERIFY2(doctor.status == 0, doctor.describe().constData());
    // The doctor report must show the command installation check as passed, with two spaces
    // exactly as printed.
    QVERIFY2(doctor.out.contains(QLatin1String("passed  command installation: ")),
             doctor.describe().constData());
}

QS_REGISTER_TEST(TestSuggestedCommands);
#include "tst_SuggestedCommands.moc"

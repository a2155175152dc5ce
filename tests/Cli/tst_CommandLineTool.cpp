#include "CliUsage.h"
#include "RunningApplication.h"
#include "Services/CommandLineToolInstaller.h"
#include "ToolRun.h"
#include "ViewModels/Settings/CommandLineToolSettingsModel.h"
#include "Views/Settings/SettingsCopyCommandButton.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/TestBounds.h"
#include "support/TestData.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>

Q_DECLARE_METATYPE(ToolRun::Output)

// The built tool against the real application on a stand-in root, over its real socket: each
// command line, the next steps Quillstem's own answers suggest (followed exactly as written),
// and the managed launcher that runs the tool once installed.
class TestCommandLineTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void simulatorSuggestionsWorkAsWritten();
    void configurationSuggestionWorksAsWritten();
    void commandLines_data();
    void commandLines();
    void blankValuesStartNothing_data();
    void blankValuesStartNothing();
    void anAnswerThatCannotBeWrittenIsAFailure_data();
    void anAnswerThatCannotBeWrittenIsAFailure();
    void runFollowsItsSuggestions();
    void failingBuildShowsItsErrors();
    void aFailureShowsWhatBroke_data();
    void aFailureShowsWhatBroke();
    void helpOfTheAgentsPane();
    void launcherInstalledThroughTheAgentsModelRunsTheTool();

private:
    QProcessEnvironment environment() const;
    ToolRun tool(const QStringList &arguments) const
    {
        return ToolRun::of(arguments, environment());
    }
    ToolRun follow(const QString &suggestedCommand) const
    {
        return tool(ToolRun::argumentsOf(suggestedCommand));
    }
    // The names of the simulators the running application lists.
    QStringList simulatorNames() const;

    ProcessGuard m_guard;
    RunningApplication m_application;
};

QProcessEnvironment TestCommandLineTool::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), m_application.socketPath());
    environment.insert(QStringLiteral("QUILLSTEM_SYSTEM_ROOT"), m_application.root().path());
    return environment;
}

QStringList TestCommandLineTool::simulatorNames() const
{
    const ToolRun listed = tool(
            {QStringLiteral("--json"), QStringLiteral("simulators"), QStringLiteral("list")});
    QStringList names;
    const QJsonArray devices = QJsonDocument::fromJson(listed.out.toUtf8())
                                       .object()
                                       .value(QStringLiteral("simulatorCatalog"))
                                       .toObject()
                                       .value(QStringLiteral("devices"))
                                       .toArray();
    for (const QJsonValue &device : devices)
        names.append(device.toObject().value(QStringLiteral("name")).toString());
    return names;
}

void TestCommandLineTool::initTestCase()
{
    m_guard.arm();
    QVERIFY(QFileInfo(ToolRun::toolPath()).isExecutable());
    // The tool lives where the application and its launcher look for it.
    QCOMPARE(QFileInfo(ToolRun::toolPath()).absoluteFilePath(),
             QFileInfo(QStringLiteral(QUILLSTEM_APP_PATH))
                     .absoluteDir()
                     .absoluteFilePath(QStringLiteral("../Helpers/quillstem"))
                     .replace(QStringLiteral("/MacOS/../"), QStringLiteral("/")));
    const auto started = m_application.start();
    QVERIFY2(started, failureText(started).constData());
}

void TestCommandLineTool::cleanupTestCase()
{
    const auto quit = m_application.quit();
    QVERIFY2(quit, failureText(quit).constData());
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestCommandLineTool::simulatorSuggestionsWorkAsWritten()
{
    // Without a configuration nothing says which runtime or device type to use: the answers
    // name the option and list the choices as "name: identifier".
    const QStringList create{QStringLiteral("simulators"),
                             QStringLiteral("create"),
                             QStringLiteral("--name"),
                             QStringLiteral("Probe")};
    const ToolRun noRuntime = tool(create);
    QVERIFY2(noRuntime.status == 1 && noRuntime.err.contains(QLatin1String("--runtime")),
             noRuntime.describe().constData());
    const QString runtime = noRuntime.err.section(QLatin1String(": "), -1).trimmed();
    QVERIFY2(!runtime.isEmpty(), noRuntime.describe().constData());

    const ToolRun noDeviceType = tool(create + QStringList{QStringLiteral("--runtime"), runtime});
    QVERIFY2(noDeviceType.status == 1 && noDeviceType.err.contains(QLatin1String("--device-type")),
             noDeviceType.describe().constData());
    const QString deviceType = noDeviceType.err.section(QLatin1String(": "), -1).trimmed();

    const ToolRun created = tool(create
                                 + QStringList{QStringLiteral("--runtime"),
                                               runtime,
                                               QStringLiteral("--device-type"),
                                               deviceType});
    QVERIFY2(created.status == 0 && created.out.startsWith(QLatin1String("Created Probe (")),
             created.describe().constData());

    const QStringList clone{QStringLiteral("simulators"),
                            QStringLiteral("clone"),
                            QStringLiteral("--name"),
                            QStringLiteral("Twin")};
    const ToolRun noSource = tool(clone);
    QVERIFY2(noSource.status == 1 && noSource.err.contains(QLatin1String("--source <exact-udid>")),
             noSource.describe().constData());
    const QString source = ToolRun::firstUuid(noSource.err);
    QVERIFY2(!source.isEmpty(), noSource.describe().constData());

    // A retry with the same request id is answered from the first, and makes no second twin.
    const QString requestID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QStringList retried = clone
            + QStringList{
                    QStringLiteral("--source"), source, QStringLiteral("--request-id"), requestID};
    const ToolRun first = tool(retried);
    QVERIFY2(first.status == 0 && first.out.startsWith(QLatin1String("Cloned Twin (")),
             first.describe().constData());
    const ToolRun second = tool(retried);
    QVERIFY2(second.status == 0 && second.out.contains(QLatin1String("earlier request")),
             second.describe().constData());
    QCOMPARE(ToolRun::firstUuid(second.out), ToolRun::firstUuid(first.out));
    QCOMPARE(simulatorNames().count(QStringLiteral("Twin")), 1);
}

void TestCommandLineTool::configurationSuggestionWorksAsWritten()
{
    const ToolRun run = tool({QStringLiteral("run")});
    QCOMPARE(run.status, 1);
    const QStringList suggested = ToolRun::suggestedCommands(run.err);
    QVERIFY2(suggested.contains(QStringLiteral("quillstem config create")),
             run.describe().constData());
    // The suggestion leaves out the project; written as suggested, the tool says which value to
    // add before anything is sent.
    const ToolRun create = follow(QStringLiteral("quillstem config create"));
    QVERIFY2(create.status == 64, create.describe().constData());
    QVERIFY2(create.err.startsWith(QLatin1String("quillstem: 'config create' needs --project "
                                                 "PATH\nusage: quillstem config create --project "
                                                 "PATH ")),
             create.describe().constData());
}

void TestCommandLineTool::commandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("err");

    const QString unknownID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // {project} stands for the sample project of the stand-in root.
    QTest::newRow("ping") << QStringList{"ping"} << 0 << QStringList{"Quillstem", ", pid "}
                          << QStringList{};
    QTest::newRow("doctor, fresh")
            << QStringList{"doctor"} << 0
            << QStringList{"Overall: warning", "saved configurations", "command installation"}
            << QStringList{};
    QTest::newRow("config list, empty")
            << QStringList{"config", "list"} << 0
            << QStringList{"No saved configurations. Create one with 'quillstem config create'."}
            << QStringList{};
    QTest::newRow("config create") << QStringList{"config",
                                                  "create",
                                                  "--project",
                                                  "{project}",
                                                  "--name",
                                                  "Sample",
                                                  "--destination",
                                                  "iPhone 16 Pro",
                                                  "--env",
                                                  "GREETING=hello there",
                                                  "--activate",
                                                  "--",
                                                  "--verbose",
                                                  "-x"}
                                   << 0
                                   << QStringList{"Created Sample.",
                                                  "scheme:              SampleApp",
                                                  "launch arguments:    --verbose -x",
                                                  "environment:         GREETING=hello there"}
                                   << QStringList{};
    // After "--" everything is a launch argument, the tool's own options too; line breaks in
    // arguments and values are spelled out, one entry per line.
    QTest::newRow("config create, not activated")
            << QStringList{"config",
                           "create",
                           "--project",
                           "{project}",
                           "--name",
                           "Second",
                           "--destination",
                           "iPhone 16 Pro",
                           "--env",
                           "NOTE=two\nlines",
                           "--no-activate",
                           "--",
                           "--help",
                           "--json",
                           "--timeout",
                           "5",
                           "--version",
                           "two\nlines"}
            << 0
            << QStringList{"Created Second.\nSecond\n",
                           "launch arguments:    --help --json --timeout 5 --version two\\nlines",
                           "environment:         NOTE=two\\nlines"}
            << QStringList{};
    QTest::newRow("config show") << QStringList{"config", "show", "Sample"} << 0
                                 << QStringList{"Sample (active)", "iPhone 16 Pro"}
                                 << QStringList{};
    QTest::newRow("config list") << QStringList{"config", "list"} << 0
                                 << QStringList{"* Sample  SampleApp → iPhone 16 Pro",
                                                "\n  Second  SampleApp → iPhone 16 Pro"}
                                 << QStringList{};
    QTest::newRow("config activate") << QStringList{"config", "activate", "Sample"} << 0
                                     << QStringList{"Sample"} << QStringList{};
    QTest::newRow("discover") << QStringList{"discover", "{project}"} << 0
                              << QStringList{"Schemes: SampleApp", "SampleApp.xcodeproj (project)"}
                              << QStringList{};
    QTest::newRow("simulators list")
            << QStringList{"simulators", "list"} << 0
            << QStringList{"Simulators (", "Probe", "Runtimes:"} << QStringList{};
    // As Quillstem's own texts write it.
    QTest::newRow("simulator list") << QStringList{"simulator", "list"} << 0
                                    << QStringList{"Simulators (", "Probe"} << QStringList{};
    QTest::newRow("deadline before the command") << QStringList{"--timeout", "30", "ping"} << 0
                                                 << QStringList{", pid "} << QStringList{};
    QTest::newRow("deadline after the command") << QStringList{"status", "--timeout=30"} << 0
                                                << QStringList{"Selected: Sample"} << QStringList{};
    QTest::newRow("version, without Quillstem")
            << QStringList{"--no-launch", "--version"} << 0
            << QStringList{QStringLiteral("quillstem " QUILLSTEM_VERSION " (")} << QStringList{};
    QTest::newRow("status") << QStringList{"status"} << 0 << QStringList{"Selected: Sample"}
                            << QStringList{};
    QTest::newRow("status --active")
            << QStringList{"status", "--active"} << 0 << QStringList{} << QStringList{};
    QTest::newRow("operation list, none") << QStringList{"operation", "list", "--limit", "5"} << 0
                                          << QStringList{"No operations yet."} << QStringList{};
    QTest::newRow("stop, nothing runs")
            << QStringList{"stop"} << 0 << QStringList{} << QStringList{};
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << QStringList{"quillstem operation wait UUID --until MILESTONE",
                                         "Exit status:",
                                         "  69   Quillstem is not running"}
                          << QStringList{};
    QTest::newRow("help of a group")
            << QStringList{"help", "config"} << 0 << QStringList{"usage: quillstem config create"}
            << QStringList{};
    QTest::newRow("help of a command, as Quillstem writes it")
            << QStringList{"help", "simulator", "create"} << 0
            << QStringList{"usage: quillstem simulators create"} << QStringList{};

    QTest::newRow("unknown operation") << QStringList{"operation", "show", unknownID} << 1
                                       << QStringList{} << QStringList{"(operation_not_found)"};
    QTest::newRow("unknown configuration")
            << QStringList{"config", "show", "Nope"} << 1 << QStringList{}
            << QStringList{"(configuration_not_found)"};

    const QStringList general{
            "usage: quillstem [--json] [--no-launch] [--timeout SECONDS] COMMAND [ARGUMENTS]"};
    QTest::newRow("no command") << QStringList{} << 64 << QStringList{}
                                << (QStringList{"quillstem: a command is missing"} + general);
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 64 << QStringList{}
                                     << (QStringList{"unknown command 'frobnicate'"} + general);
    QTest::newRow("unknown subcommand") << QStringList{"config", "frob"} << 64 << QStringList{}
                                        << (QStringList{"unknown command 'config frob'"} + general);
    QTest::newRow("group without subcommand")
            << QStringList{"operation"} << 64 << QStringList{}
            << QStringList{"'operation' needs a subcommand; run 'quillstem help operation'"};
    QTest::newRow("malformed UUID")
            << QStringList{"operation", "show", "1234"} << 64 << QStringList{}
            << QStringList{"operation '1234' is not a UUID",
                           "usage: quillstem operation show UUID"};
    QTest::newRow("missing value") << QStringList{"logs", "--tail"} << 64 << QStringList{}
                                   << QStringList{"--tail needs a value", "usage: quillstem logs"};
    QTest::newRow("not a number") << QStringList{"logs", "--tail", "ten"} << 64 << QStringList{}
                                  << QStringList{"--tail needs a whole number of at least 1"};
    QTest::newRow("wait without milestone")
            << QStringList{"operation", "wait", unknownID} << 64 << QStringList{}
            << QStringList{"'operation wait' needs --until MILESTONE"};
    QTest::newRow("unknown milestone")
            << QStringList{"operation", "wait", unknownID, "--until", "done"} << 64 << QStringList{}
            << QStringList{"--until needs one of building, installing"};
    QTest::newRow("unknown option")
            << QStringList{"status", "--bogus"} << 64 << QStringList{}
            << QStringList{"'status' has no option --bogus", "usage: quillstem status [--active]"};
    QTest::newRow("missing argument") << QStringList{"config", "activate"} << 64 << QStringList{}
                                      << QStringList{"'config activate' needs CONFIG"};
    QTest::newRow("extra argument") << QStringList{"stop", "now"} << 64 << QStringList{}
                                    << QStringList{"'stop' takes no argument 'now'"};
    QTest::newRow("malformed request id")
            << QStringList{"simulators", "clone", "--request-id", "x"} << 64 << QStringList{}
            << QStringList{"--request-id 'x' is not a UUID"};
    QTest::newRow("environment without value")
            << QStringList{"config", "create", "--env", "KEY"} << 64 << QStringList{}
            << QStringList{"--env needs KEY=VALUE, not 'KEY'"};
    QTest::newRow("environment without a name")
            << QStringList{"config", "create", "--project", "{project}", "--env", "=value"} << 64
            << QStringList{} << QStringList{"--env needs a name before '=', not '=value'"};
    QTest::newRow("environment name with an escape sequence")
            << QStringList{"config", "create", "--project", "{project}", "--env", "K\x1b[1m=v"}
            << 64 << QStringList{}
            << QStringList{"--env needs a name without control characters, not 'K\\u{1B}[1m=v'"};
    QTest::newRow("configuration without a project")
            << QStringList{"config", "create", "--name", "Third"} << 64 << QStringList{}
            << QStringList{"'config create' needs --project PATH",
                           "usage: quillstem config create --project PATH"};
    // What Quillstem would refuse the tool refuses first, naming what to add.
    QTest::newRow("simulator without a name")
            << QStringList{"simulators", "create", "--runtime", "iOS 18.5"} << 64 << QStringList{}
            << QStringList{"'simulators create' needs --name NAME",
                           "usage: quillstem simulators create --name NAME "};
    QTest::newRow("simulator with a blank name")
            << QStringList{"simulators", "create", "--name", " "} << 64 << QStringList{}
            << QStringList{"'simulators create' needs --name NAME"};
    QTest::newRow("clone without a name")
            << QStringList{"simulators", "clone", "--source", unknownID} << 64 << QStringList{}
            << QStringList{"'simulators clone' needs --name NAME",
                           "usage: quillstem simulators clone --name NAME "};
    QTest::newRow("simulators of an Xcode and a configuration")
            << QStringList{"simulators", "list", "--xcode", "Xcode", "--config", "Sample"} << 64
            << QStringList{}
            << QStringList{"'simulators list' takes --xcode or --config, not both",
                           "usage: quillstem simulators list [--xcode XCODE | --config CONFIG]"};
    QTest::newRow("deletion without --yes")
            << QStringList{"config", "delete", "Sample"} << 64 << QStringList{}
            << QStringList{"'config delete' needs --yes to confirm the deletion",
                           "usage: quillstem config delete CONFIG --yes"};
    QTest::newRow("discovery without a project")
            << QStringList{"discover", "--scheme", "SampleApp"} << 64 << QStringList{}
            << QStringList{"'discover' needs PATH", "usage: quillstem discover PATH"};
    QTest::newRow("activated and not")
            << QStringList{"config",
                           "create",
                           "--project",
                           "{project}",
                           "--name",
                           "Fourth",
                           "--activate",
                           "--no-activate"}
            << 64 << QStringList{}
            << QStringList{"'config create' takes --activate or --no-activate, not both"};
    QTest::newRow("blank configuration")
            << QStringList{"config", "activate", " "} << 64 << QStringList{}
            << QStringList{"'config activate' needs CONFIG"};
    QTest::newRow("unknown stage")
            << QStringList{"logs", "--stage", "Build"} << 64 << QStringList{}
            << QStringList{"--stage needs one of preparing, build, install, launch, runtime, "
                           "not 'Build'"};
    QTest::newRow("help of an unknown command")
            << QStringList{"help", "frobnicate"} << 64 << QStringList{}
            << (QStringList{"no help for 'frobnicate'"} + general);
    QTest::newRow("deadline of no seconds")
            << QStringList{"--timeout", "0", "ping"} << 64 << QStringList{}
            << (QStringList{"--timeout needs a whole number of seconds from 1 to 31536000, not '0'"}
                + general);
    // Past what the clocks can count: refused, never a deadline that has passed already.
    QTest::newRow("deadline past a year")
            << QStringList{"--timeout", "9999999999", "ping"} << 64 << QStringList{}
            << (QStringList{"--timeout needs a whole number of seconds from 1 to 31536000, not "
                            "'9999999999'"}
                + general);
    QTest::newRow("wait past a year")
            << QStringList{"operation",
                           "wait",
                           "6c8b2a54-3f71-4f0e-9d7b-3c1a2e5f8a90",
                           "--until",
                           "exited",
                           "--timeout",
                           "31536001"}
            << 64 << QStringList{}
            << QStringList{"--timeout needs a whole number of seconds from 1 to 31536000, not "
                           "'31536001'"};
    QTest::newRow("launch arguments elsewhere")
            << QStringList{"run", "--", "-x"} << 64 << QStringList{}
            << QStringList{"'run' takes no launch arguments"};
}

void TestCommandLineTool::commandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QStringList, err);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("{project}"), m_application.root().sampleProjectPath());
    const ToolRun run = tool(arguments);
    QVERIFY2(run.finished && run.status == status, run.describe().constData());
    for (const QString &line : out)
        QVERIFY2(run.out.contains(line), run.describe().constData());
    for (const QString &line : err)
        QVERIFY2(run.err.contains(line), run.describe().constData());
    // A usage error is one line and its usage, and nothing reaches Quillstem's answer side.
    if (status == 64) {
        QVERIFY2(run.out.isEmpty(), run.describe().constData());
        QCOMPARE(run.err.count(QLatin1Char('\n')), 2);
    }
}

void TestCommandLineTool::anAnswerThatCannotBeWrittenIsAFailure_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ToolRun::Output>("output");
    QTest::addColumn<QString>("reason");
    const QList<QStringList> commands{{"ping"},
                                      {"--json", "ping"},
                                      {"status"},
                                      {"--json", "status"},
                                      {"config", "list"},
                                      {"--json", "simulators", "list"},
                                      {"stop"},
                                      {"--help"},
                                      {"--no-launch", "--version"}};
    const QList<std::pair<ToolRun::Output, QString>> outputs{
            {ToolRun::Output::full, QStringLiteral("No space left on device")},
            {ToolRun::Output::closed, QStringLiteral("Bad file descriptor")},
            {ToolRun::Output::readerGone, QStringLiteral("Broken pipe")}};
    for (const auto &[output, reason] : outputs) {
        for (const QStringList &command : commands)
            QTest::addRow("%s, %s", qPrintable(command.join(u' ')), qPrintable(reason))
                    << command << output << reason;
    }
}

void TestCommandLineTool::anAnswerThatCannotBeWrittenIsAFailure()
{
    QFETCH(QStringList, arguments);
    QFETCH(ToolRun::Output, output);
    QFETCH(QString, reason);
    // The command is carried out; only its answer is lost, and the caller is told so. A closed
    // output stays closed: the answer never goes into the socket that took its descriptor.
    const ToolRun run
            = ToolRun::of(arguments, environment(), ToolRun::toolPath(), 90000, false, output);
    QVERIFY2(run.finished && run.status == 74, run.describe().constData());
    QVERIFY2(run.err.endsWith(
                     QStringLiteral("quillstem: the answer could not be written to standard "
                                    "output: %1.\n")
                             .arg(reason)),
             run.describe().constData());
}

void TestCommandLineTool::blankValuesStartNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    const QString blankConfig
            = QStringLiteral("is given a blank CONFIG; name one, or leave it out");
    const QString blankOption
            = QStringLiteral(" is given but blank; give it a value, or leave it out");
    // A script's "$CFG" that came out empty: the user's active configuration is not what it
    // meant.
    QTest::newRow("run, empty configuration") << QStringList{"run", ""} << "'run' " + blankConfig;
    QTest::newRow("run, spaces for a configuration")
            << QStringList{"run", "  "} << "'run' " + blankConfig;
    QTest::newRow("build, a space for a configuration")
            << QStringList{"build", " "} << "'build' " + blankConfig;
    QTest::newRow("config show, empty configuration")
            << QStringList{"config", "show", ""} << "'config show' " + blankConfig;
    QTest::newRow("--name")
            << QStringList{"config", "create", "--project", "{project}", "--name", ""}
            << "--name" + blankOption;
    QTest::newRow("--destination")
            << QStringList{"config", "create", "--project", "{project}", "--destination", " "}
            << "--destination" + blankOption;
    QTest::newRow("--build-configuration, written with =")
            << QStringList{"config", "create", "--project", "{project}", "--build-configuration="}
            << "--build-configuration" + blankOption;
    QTest::newRow("--scheme") << QStringList{"discover", "{project}", "--scheme", ""}
                              << "--scheme" + blankOption;
    QTest::newRow("--xcode") << QStringList{"discover", "{project}", "--xcode", "\t"}
                             << "--xcode" + blankOption;
    QTest::newRow("--config") << QStringList{"simulators", "list", "--config", ""}
                              << "--config" + blankOption;
    QTest::newRow("--runtime")
            << QStringList{"simulators", "create", "--name", "P", "--runtime", ""}
            << "--runtime" + blankOption;
    QTest::newRow("--device-type")
            << QStringList{"simulators", "create", "--name", "P", "--device-type", " "}
            << "--device-type" + blankOption;
    QTest::newRow("--source") << QStringList{"simulators", "clone", "--name", "P", "--source", ""}
                              << "--source" + blankOption;
    QTest::newRow("--project") << QStringList{"config", "create", "--project", " "}
                               << "'config create' needs --project PATH";
    QTest::newRow("discover, empty path") << QStringList{"discover", ""} << "'discover' needs PATH";
}

void TestCommandLineTool::blankValuesStartNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("{project}"), m_application.root().sampleProjectPath());
    // Where nothing answers, an accepted command would start Quillstem on this socket.
    QTemporaryDir unanswered;
    QVERIFY(unanswered.isValid());
    const QString socket = unanswered.filePath(QStringLiteral("q.sock"));
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socket);
    const ToolRun run = ToolRun::of(arguments, environment);
    QVERIFY2(run.finished && run.status == 64, run.describe().constData());
    const QString command = arguments.first() == QLatin1String("run")
                    || arguments.first() == QLatin1String("build")
                    || arguments.first() == QLatin1String("discover")
            ? arguments.first()
            : arguments.mid(0, 2).join(QLatin1Char(' '));
    QCOMPARE(run.err,
             QStringLiteral("quillstem: %1\n%2\n").arg(says, CliUsage::usageLine(command)));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFileInfo::exists(socket));
}

void TestCommandLineTool::runFollowsItsSuggestions()
{
    const ToolRun started = tool({QStringLiteral("run"), QStringLiteral("Sample")});
    QVERIFY2(started.status == 0, started.describe().constData());
    const QString operation = ToolRun::firstUuid(started.out);
    QVERIFY2(!operation.isEmpty(), started.describe().constData());

    const QStringList toRunning = ToolRun::suggestedCommands(started.out);
    QCOMPARE(toRunning,
             QStringList{QStringLiteral("quillstem operation wait ") + operation
                         + QStringLiteral(" --until running")});
    const ToolRun running = follow(toRunning.first());
    QVERIFY2(running.status == 0 && running.out.startsWith(QLatin1String("run of Sample: running")),
             running.describe().constData());
    // Not on a terminal, progress comes as plain lines.
    QVERIFY2(running.err.contains(QLatin1String("run of Sample: ")),
             running.describe().constData());
    QVERIFY2(!running.err.contains(QLatin1Char('\r')), running.describe().constData());

    // While it runs, the diagnosis suggests waiting for its end: started now, it ends with the
    // stop below.
    const ToolRun diagnosis
            = tool({QStringLiteral("operation"), QStringLiteral("diagnose"), operation});
    QVERIFY2(diagnosis.status == 0, diagnosis.describe().constData());
    const QStringList toEnd = ToolRun::suggestedCommands(diagnosis.out);
    QCOMPARE(toEnd,
             QStringList{QStringLiteral("quillstem operation wait ") + operation
                         + QStringLiteral(" --until exited")});
    QProcess waiting;
    waiting.setProcessEnvironment(environment());
    waiting.start(ToolRun::toolPath(), ToolRun::argumentsOf(toEnd.first()));
    QVERIFY(waiting.waitForStarted());
    QSignalSpy waited(&waiting, &QProcess::finished);

    // Only one operation runs at a time: another is refused as busy, with the ways out and
    // whose operation holds Quillstem, with how to wait for it.
    const ToolRun busy = tool({QStringLiteral("build"), QStringLiteral("Sample")});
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
    const ToolRun impatient = tool(ToolRun::argumentsOf(toEnd.first())
                                   + QStringList{QStringLiteral("--timeout"), QStringLiteral("1")});
    QVERIFY2(impatient.status == 124
                     && impatient.err.contains(QLatin1String(
                             "quillstem: the operation did not reach 'exited' within 1 s.")),
             impatient.describe().constData());
    const ToolRun status = follow(ways.at(0));
    QVERIFY2(status.status == 0 && status.out.contains(operation), status.describe().constData());
    const ToolRun tail = tool({QStringLiteral("logs"),
                               QStringLiteral("--operation"),
                               operation,
                               QStringLiteral("--tail"),
                               QStringLiteral("20")});
    QVERIFY2(tail.status == 0 && tail.out.contains(QLatin1String("=== Quillstem stage: ")),
             tail.describe().constData());
    QVERIFY2(waiting.state() == QProcess::Running, "the wait ended before the operation");
    const ToolRun stop = follow(ways.at(1));
    QVERIFY2(stop.status == 0 && stop.out.contains(QLatin1String("Stop requested.")),
             stop.describe().constData());

    QVERIFY(waited.count() > 0 || waited.wait(QuillstemTest::hangBoundMs(30000)));
    const QString waitedOut = QString::fromUtf8(waiting.readAllStandardOutput());
    QCOMPARE(waiting.exitCode(), 0);
    QVERIFY2(waitedOut.startsWith(QLatin1String("run of Sample: stopped")), qPrintable(waitedOut));
}

void TestCommandLineTool::failingBuildShowsItsErrors()
{
    const StandinRoot &root = m_application.root();
    QFile side(root.sampleProjectPath() + QStringLiteral("/xcode-standin.json"));
    QVERIFY(side.open(QIODevice::ReadOnly));
    const QByteArray original = side.readAll();
    side.close();
    const QJsonObject error{
            {QStringLiteral("file"), QStringLiteral("SampleApp/ContentView.swift")},
            {QStringLiteral("line"), 12},
            {QStringLiteral("column"), 9},
            {QStringLiteral("message"), QStringLiteral("cannot find 'items' in scope")}};
    QVERIFY(root.setSampleSection(QStringLiteral("build"),
                                  QJsonObject{{QStringLiteral("errors"), QJsonArray{error}}}));
    const ToolRun started = tool({QStringLiteral("build"), QStringLiteral("Sample")});
    QVERIFY2(started.status == 0, started.describe().constData());
    const QString operation = ToolRun::firstUuid(started.out);
    QCOMPARE(ToolRun::suggestedCommands(started.out),
             QStringList{QStringLiteral("quillstem operation wait ") + operation
                         + QStringLiteral(" --until exited")});

    // The headline and the error lines, not the whole record; the status says it failed.
    const ToolRun waited = follow(ToolRun::suggestedCommands(started.out).first());
    QVERIFY2(waited.status == 1, waited.describe().constData());
    QVERIFY2(waited.out.startsWith(QLatin1String("build of Sample: failed")),
             waited.describe().constData());
    QVERIFY2(waited.out.contains(QLatin1String("Errors:\n"))
                     && waited.out.contains(QLatin1String("cannot find 'items' in scope")),
             waited.describe().constData());

    const ToolRun diagnosis
            = tool({QStringLiteral("operation"), QStringLiteral("diagnose"), operation});
    QVERIFY2(diagnosis.status == 0 && diagnosis.out.contains(QLatin1String("Failed stage: build")),
             diagnosis.describe().constData());
    const QStringList suggested = ToolRun::suggestedCommands(diagnosis.out);
    QCOMPARE(suggested,
             QStringList{QStringLiteral("quillstem logs --operation ") + operation
                         + QStringLiteral(" --errors")});
    const ToolRun errors = follow(suggested.first());
    QVERIFY2(errors.status == 0
                     && errors.out.contains(QLatin1String("cannot find 'items' in scope")),
             errors.describe().constData());
    // Builds succeed again for whatever follows.
    QVERIFY(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(side.write(original), original.size());
}

void TestCommandLineTool::aFailureShowsWhatBroke_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QJsonObject>("behaviour");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("shown");

    const auto replaying = [](const QString &log) {
        return QJsonObject{{QStringLiteral("logFile"), QuillstemTest::testDataPath(log)},
                           {QStringLiteral("fails"), true}};
    };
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
void TestCommandLineTool::aFailureShowsWhatBroke()
{
    QFETCH(QString, section);
    QFETCH(QJsonObject, behaviour);
    QFETCH(QString, command);
    QFETCH(QStringList, shown);
    const StandinRoot &root = m_application.root();
    QFile side(root.sampleProjectPath() + QStringLiteral("/xcode-standin.json"));
    QVERIFY(side.open(QIODevice::ReadOnly));
    const QByteArray original = side.readAll();
    side.close();
    const auto restore = qScopeGuard([&] {
        QVERIFY(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(side.write(original), original.size());
    });
    QVERIFY(root.setSampleSection(section, behaviour));

    const ToolRun started = tool({command, QStringLiteral("Sample")});
    QVERIFY2(started.status == 0, started.describe().constData());
    const QString operation = ToolRun::firstUuid(started.out);
    const ToolRun waited = tool({QStringLiteral("operation"),
                                 QStringLiteral("wait"),
                                 operation,
                                 QStringLiteral("--until"),
                                 QStringLiteral("exited")});
    QVERIFY2(waited.status == 1, waited.describe().constData());
    const ToolRun shownAgain
            = tool({QStringLiteral("operation"), QStringLiteral("show"), operation});
    QVERIFY2(shownAgain.status == 0, shownAgain.describe().constData());
    const ToolRun diagnosis
            = tool({QStringLiteral("operation"), QStringLiteral("diagnose"), operation});
    QVERIFY2(diagnosis.status == 0, diagnosis.describe().constData());
    for (const QString &part : shown.first(shown.size() - 1)) {
        QVERIFY2(waited.out.contains(part), waited.describe().constData());
        QVERIFY2(shownAgain.out.contains(part), shownAgain.describe().constData());
    }
    QVERIFY2(diagnosis.out.contains(shown.constLast()), diagnosis.describe().constData());
}

void TestCommandLineTool::helpOfTheAgentsPane()
{
    // The text the Agents pane copies, run as pasted.
    const ToolRun help = follow(SettingsCopyCommandButton::command());
    QVERIFY2(help.status == 0 && help.out.startsWith(QLatin1String("usage: quillstem")),
             help.describe().constData());
    for (const char *section : {"Commands:", "Options:", "Exit status:"})
        QVERIFY2(help.out.contains(QLatin1String(section)), help.describe().constData());
}

void TestCommandLineTool::launcherInstalledThroughTheAgentsModelRunsTheTool()
{
    const StandinRoot &root = m_application.root();
    QTemporaryDir temporary;
    const CommandLineToolInstaller installer(root.systemPaths(), temporary.path());
    CommandLineToolSettingsModel model(
            QUrl::fromLocalFile(ToolRun::toolPath()),
            QUrl::fromLocalFile(QStringLiteral("/usr/local/bin/quillstem")),
            root.systemPaths(),
            CommandLineToolSettingsModel::installAction(installer),
            CommandLineToolSettingsModel::uninstallAction(installer));
    model.refresh();
    // With the tool in the bundle, the launcher can be installed.
    QCOMPARE(model.state(), CommandLineToolInstallationState::notInstalled());
    QVERIFY(QuillstemTest::runTask(model.install(false)));
    QVERIFY2(!model.errorMessage(), qPrintable(model.errorMessage().value_or(QString())));
    QCOMPARE(model.state(), CommandLineToolInstallationState::installed());

    // The launcher finds the application from QUILLSTEM_APP_PATH (the system's lookup is
    // macOS's) and runs its tool with every argument.
    QProcessEnvironment withApp = environment();
    withApp.insert(
            QStringLiteral("QUILLSTEM_APP_PATH"),
            QFileInfo(ToolRun::toolPath()).absoluteDir().absoluteFilePath(QStringLiteral("../..")));
    const QString launcher = root.pathOf(QStringLiteral("/usr/local/bin/quillstem"));
    const ToolRun doctor
            = ToolRun::of({launcher, QStringLiteral("doctor")}, withApp, QStringLiteral("bash"));
    QVERIFY2(doctor.status == 0, doctor.describe().constData());
    QVERIFY2(doctor.out.contains(QLatin1String("passed  command installation: ")),
             doctor.describe().constData());
}

QS_REGISTER_TEST(TestCommandLineTool);
#include "tst_CommandLineTool.moc"

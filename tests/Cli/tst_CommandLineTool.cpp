/*
 * Runs the built tool as a child process against one application, started in initTestCase and quit
 * in cleanupTestCase. Every slot shares that application, and QTest runs private slots in
 * declaration order, so state builds up from slot to slot. The Probe simulator made in
 * simulatorSuggestionsWorkAsWritten shows in later lists, and the Sample and Second configurations
 * from early commandLines rows are what later rows show, list and select. Most runs go through
 * m_application.tool(). The broken-output and blank-value slots call ToolRun::of directly, to
 * choose where standard output goes or to point the tool at a socket nothing answers on.
 */
#include "ApplicationForTheTool.h"
#include "CliUsage.h"
#include "ToolRun.h"
#include "support/TestMain.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// Lets a QTest data column hold where the tool's standard output goes.
Q_DECLARE_METATYPE(ToolRun::Output)

// The built tool against the real application on a stand-in root, over its real socket: each
// command line, from a fresh application without configurations on, and the next steps its
// answers suggest before there are any (followed exactly as written).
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

private:
    // The names of the simulators the running application lists.
    QStringList simulatorNames() const;

    // One application for every slot; configurations and simulators made by one slot stay for the
    // next.
    ApplicationForTheTool m_application;
};

QStringList TestCommandLineTool::simulatorNames() const
{
    // The list is asked for as JSON, so the names come from parsed fields rather than from the
    // text layout.
    const ToolRun listed = m_application.tool(
            {QStringLiteral("--json"), QStringLiteral("simulators"), QStringLiteral("list")});
    QStringList names;
    // Output that is not a JSON object parses to a null document whose lookups yield an empty
    // array, so the list then comes back empty rather than failing.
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
    // start() and quit() return an empty string on success and the reason otherwise.
    const QString failed = m_application.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestCommandLineTool::cleanupTestCase()
{
    const QString failed = m_application.quit();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestCommandLineTool::simulatorSuggestionsWorkAsWritten()
{
    // Without a configuration nothing says which runtime or device type to use: the answers
    // name the option and list the choices as "name: identifier".
    const QStringList create{QStringLiteral("simulators"),
                             QStringLiteral("create"),
                             QStringLiteral("--name"),
                             QStringLiteral("Probe")};
    // Only --name is given, so the tool stops with status 1 and names the first missing option.
    const ToolRun noRuntime = m_application.tool(create);
    QVERIFY2(noRuntime.status == 1 && noRuntime.err.contains(QLatin1String("--runtime")),
             noRuntime.describe().constData());
    // The text after the last ": " is the identifier of the last listed choice; an error ending
    // "Name: some.id\n" gives "some.id" once trimmed.
    const QString runtime = noRuntime.err.section(QLatin1String(": "), -1).trimmed();
    QVERIFY2(!runtime.isEmpty(), noRuntime.describe().constData());

    // Retried with the chosen runtime, the answer now asks for the device type the same way.
    const ToolRun noDeviceType
            = m_application.tool(create + QStringList{QStringLiteral("--runtime"), runtime});
    QVERIFY2(noDeviceType.status == 1 && noDeviceType.err.contains(QLatin1String("--device-type")),
             noDeviceType.describe().constData());
    // An empty device type is not checked here; it would show as a failed create below.
    const QString deviceType = noDeviceType.err.section(QLatin1String(": "), -1).trimmed();

    const ToolRun created = m_application.tool(create
                                               + QStringList{QStringLiteral("--runtime"),
                                                             runtime,
                                                             QStringLiteral("--device-type"),
                                                             deviceType});
    // The created simulator is named Probe and stays on the application, where commandLines' list
    // rows expect it.
    QVERIFY2(created.status == 0 && created.out.startsWith(QLatin1String("Created Probe (")),
             created.describe().constData());

    const QStringList clone{QStringLiteral("simulators"),
                            QStringLiteral("clone"),
                            QStringLiteral("--name"),
                            QStringLiteral("Twin")};
    // Clone without --source: the answer names the option and lists candidates, so the first UUID
    // in it is an existing device.
    const ToolRun noSource = m_application.tool(clone);
    QVERIFY2(noSource.status == 1 && noSource.err.contains(QLatin1String("--source <exact-udid>")),
             noSource.describe().constData());
    const QString source = ToolRun::firstUuid(noSource.err);
    QVERIFY2(!source.isEmpty(), noSource.describe().constData());

    // A retry with the same request id is answered from the first, and makes no second twin.
    const QString requestID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QStringList retried = clone
            + QStringList{
                    QStringLiteral("--source"), source, QStringLiteral("--request-id"), requestID};
    const ToolRun first = m_application.tool(retried);
    QVERIFY2(first.status == 0 && first.out.startsWith(QLatin1String("Cloned Twin (")),
             first.describe().constData());
    const ToolRun second = m_application.tool(retried);
    // The second answer says it comes from the earlier request and names the same device as the
    // first.
    QVERIFY2(second.status == 0 && second.out.contains(QLatin1String("earlier request")),
             second.describe().constData());
    QCOMPARE(ToolRun::firstUuid(second.out), ToolRun::firstUuid(first.out));
    // Exactly one Twin in the list shows the retry created nothing more.
    QCOMPARE(simulatorNames().count(QStringLiteral("Twin")), 1);
}

void TestCommandLineTool::configurationSuggestionWorksAsWritten()
{
    // With no configuration saved, run fails with status 1 and suggests a quoted command.
    const ToolRun run = m_application.tool({QStringLiteral("run")});
    QCOMPARE(run.status, 1);
    const QStringList suggested = ToolRun::suggestedCommands(run.err);
    QVERIFY2(suggested.contains(QStringLiteral("quillstem config create")),
             run.describe().constData());
    // The suggestion leaves out the project; written as suggested, the tool says which value to
    // add before anything is sent.
    const ToolRun create = m_application.follow(QStringLiteral("quillstem config create"));
    // Status 64 is a usage error: the tool refuses the line itself.
    QVERIFY2(create.status == 64, create.describe().constData());
    // The error is one exact line followed by the start of the usage line.
    QVERIFY2(create.err.startsWith(QLatin1String("quillstem: 'config create' needs --project "
                                                 "PATH\nusage: quillstem config create --project "
                                                 "PATH ")),
             create.describe().constData());
}

void TestCommandLineTool::commandLines_data()
{
    // `status` is the exit status expected; `out` and `err` list substrings that must all appear.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // An empty list checks nothing, so rows with empty lists test only the status.
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QStringList>("err");

    // A fresh upper-case UUID, so no operation on the application has it.
    const QString unknownID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // {project} stands for the sample project of the stand-in root.
    QTest::newRow("ping") << QStringList{"ping"} << 0 << QStringList{"Quillstem", ", pid "}
                          << QStringList{};
    QTest::newRow("doctor, fresh")
            << QStringList{"doctor"} << 0
            << QStringList{"Overall: warning", "saved configurations", "command installation"}
            << QStringList{};
    // Must run before "config create", which saves the first configuration.
    QTest::newRow("config list, empty")
            << QStringList{"config", "list"} << 0
            << QStringList{"No saved configurations. Create one with 'quillstem config create'."}
            << QStringList{};
    // --activate makes Sample the active configuration, which later rows rely on; everything after
    // "--" is a launch argument.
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
    // Sample exists and is active only because of the rows above.
    QTest::newRow("config show") << QStringList{"config", "show", "Sample"} << 0
                                 << QStringList{"Sample (active)", "iPhone 16 Pro"}
                                 << QStringList{};
    // The asterisk marks Sample as active; Second, made with --no-activate, has none.
    QTest::newRow("config list") << QStringList{"config", "list"} << 0
                                 << QStringList{"* Sample  SampleApp → iPhone 16 Pro",
                                                "\n  Second  SampleApp → iPhone 16 Pro"}
                                 << QStringList{};
    // Activating the configuration that is already active still succeeds.
    QTest::newRow("config activate") << QStringList{"config", "activate", "Sample"} << 0
                                     << QStringList{"Sample"} << QStringList{};
    QTest::newRow("discover") << QStringList{"discover", "{project}"} << 0
                              << QStringList{"Schemes: SampleApp", "SampleApp.xcodeproj (project)"}
                              << QStringList{};
    // Probe was made by simulatorSuggestionsWorkAsWritten, which runs earlier.
    QTest::newRow("simulators list")
            << QStringList{"simulators", "list"} << 0
            << QStringList{"Simulators (", "Probe", "Runtimes:"} << QStringList{};
    // As Quillstem's own texts write it.
    QTest::newRow("simulator list") << QStringList{"simulator", "list"} << 0
                                    << QStringList{"Simulators (", "Probe"} << QStringList{};
    // --timeout is taken before the command, and after it in --name=value form too.
    QTest::newRow("deadline before the command") << QStringList{"--timeout", "30", "ping"} << 0
                                                 << QStringList{", pid "} << QStringList{};
    QTest::newRow("deadline after the command") << QStringList{"status", "--timeout=30"} << 0
                                                << QStringList{"Selected: Sample"} << QStringList{};
    // The expected text joins the QUILLSTEM_VERSION macro at compile time; --no-launch goes with a
    // command that needs no running application.
    QTest::newRow("version, without Quillstem")
            << QStringList{"--no-launch", "--version"} << 0
            << QStringList{QStringLiteral("quillstem " QUILLSTEM_VERSION " (")} << QStringList{};
    QTest::newRow("status") << QStringList{"status"} << 0 << QStringList{"Selected: Sample"}
                            << QStringList{};
    // With --active the row expects status 0 and checks no text.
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

    // Rows with status 1 reach the application, and its error code shows in parentheses.
    QTest::newRow("unknown operation") << QStringList{"operation", "show", unknownID} << 1
                                       << QStringList{} << QStringList{"(operation_not_found)"};
    QTest::newRow("unknown configuration")
            << QStringList{"config", "show", "Nope"} << 1 << QStringList{}
            << QStringList{"(configuration_not_found)"};

    // Errors about the command line as a whole end with this general usage line.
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
    // A name of only spaces counts as missing, not as a name.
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
    // The allowed range is 1 to 31536000 seconds, which is 365 days; 0 is below it.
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
    // operation wait's own --timeout has the same range, and one second past it is refused.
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
    // "--" is taken only where a command accepts launch arguments.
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
    // {project} becomes the sample project's path under the application's root before the tool
    // runs.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("{project}"),
                         m_application.application().root().sampleProjectPath());
    const ToolRun run = m_application.tool(arguments);
    // finished is false when the tool did not start or outlived its time, and describe() then says
    // why.
    QVERIFY2(run.finished && run.status == status, run.describe().constData());
    for (const QString &line : out)
        QVERIFY2(run.out.contains(line), run.describe().constData());
    for (const QString &line : err)
        QVERIFY2(run.err.contains(line), run.describe().constData());
    // A usage error is one line and its usage, and nothing reaches Quillstem's answer side.
    if (status == 64) {
        QVERIFY2(run.out.isEmpty(), run.describe().constData());
        // Two line feeds: the message line and the usage line, e.g. "quillstem: 'stop' takes no
        // argument 'now'\nusage: ...\n".
        QCOMPARE(run.err.count(QLatin1Char('\n')), 2);
    }
}

void TestCommandLineTool::anAnswerThatCannotBeWrittenIsAFailure_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ToolRun::Output>("output");
    QTest::addColumn<QString>("reason");
    // Nine commands, each paired with each of three broken outputs, gives 27 rows.
    const QList<QStringList> commands{{"ping"},
                                      {"--json", "ping"},
                                      {"status"},
                                      {"--json", "status"},
                                      {"config", "list"},
                                      {"--json", "simulators", "list"},
                                      {"stop"},
                                      {"--help"},
                                      {"--no-launch", "--version"}};
    // Each reason is the system's error text for the failure the output set-up brings about:
    // writing to /dev/full, to a closed descriptor, and to a pipe with no reader.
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
    const ToolRun run = ToolRun::of(
            arguments, m_application.environment(), ToolRun::toolPath(), 90000, false, output);
    // 74 is the status expected when only the answer could not be written.
    QVERIFY2(run.finished && run.status == 74, run.describe().constData());
    // Only the end is compared, so text written to standard error before this line is allowed.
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
    // The shared ends of the messages; each row puts the command or option name in front.
    const QString blankConfig
            = QStringLiteral("is given a blank CONFIG; name one, or leave it out");
    const QString blankOption
            = QStringLiteral(" is given but blank; give it a value, or leave it out");
    // A script's "$CFG" that came out empty: the user's active configuration is not what it
    // meant.
    QTest::newRow("run, empty configuration") << QStringList{"run", ""} << "'run' " + blankConfig;
    // Spaces, a single space and a tab also count as blank.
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
    // Written with "=" and nothing after it, the value is empty as well.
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
    // A blank --project is reported as missing, not as blank.
    QTest::newRow("--project") << QStringList{"config", "create", "--project", " "}
                               << "'config create' needs --project PATH";
    QTest::newRow("discover, empty path") << QStringList{"discover", ""} << "'discover' needs PATH";
}

void TestCommandLineTool::blankValuesStartNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("{project}"),
                         m_application.application().root().sampleProjectPath());
    // Where nothing answers, an accepted command would start Quillstem on this socket.
    QTemporaryDir unanswered;
    QVERIFY(unanswered.isValid());
    // A socket path inside a new, empty folder: nothing listens there.
    const QString socket = unanswered.filePath(QStringLiteral("q.sock"));
    QProcessEnvironment environment = m_application.environment();
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socket);
    // Default settings: the built tool, 90 seconds, the test's own user, output read.
    const ToolRun run = ToolRun::of(arguments, environment);
    QVERIFY2(run.finished && run.status == 64, run.describe().constData());
    // The usage line's key is the first word for run, build and discover, and the first two words
    // otherwise: {"simulators", "list", "--config", ""} gives "simulators list".
    const QString command = arguments.first() == QLatin1String("run")
                    || arguments.first() == QLatin1String("build")
                    || arguments.first() == QLatin1String("discover")
            ? arguments.first()
            : arguments.mid(0, 2).join(QLatin1Char(' '));
    // The whole of standard error must be exactly the message line and that command's usage line.
    QCOMPARE(run.err,
             QStringLiteral("quillstem: %1\n%2\n").arg(says, CliUsage::usageLine(command)));
    QVERIFY(run.out.isEmpty());
    // No socket file means nothing was started on that path for the tool to reach.
    QVERIFY(!QFileInfo::exists(socket));
}

// Registers the class with the shared test support.
QS_REGISTER_TEST(TestCommandLineTool);
#include "tst_CommandLineTool.moc"

/*
 * Starts a new StandinRoot before each test and runs the root's tools as child processes, through
 * ProcessRunner with the root's developer directory in the environment or directly through
 * QProcess. Tests check the root's layout and state JSON, the answer each tool gives to each
 * query, and the knobs that replace answers, exit statuses or the selected directory. The
 * ProcessGuard is armed in init, and cleanup fails the test when its verify call returns a
 * non-empty message.
 */
#include "Process/ProcessRunner.h"
#include "support/CoroutineTest.h"
#include "support/PlantedEntry.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <csignal>

// The stand-in toolchain as Quillstem meets it: a root made by make-root, its tools answering
// the queries, and the knobs tests provoke failures with.
class TestStandin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void makeRootLaysOutAWholeRoot();
    void newRootAnswersEveryQuery_data();
    void newRootAnswersEveryQuery();
    void workspaceListsItsOwnAndItsProjectsSchemes();
    void unknownSchemeFailsLikeXcodebuild();
    void recordedAnswerReplacesTheGeneratedOne();
    void whatIsNoFileFailsTheToolAtOnce_data();
    void whatIsNoFileFailsTheToolAtOnce();
    void containerKnobsWinOverTheRoots();
    void makeRootKeepsTheWorldOfAnExistingRoot();
    void xcodeRunsUntilTerminated();

private:
    // Runs one tool to completion and returns its result. If runTask yields nothing, that becomes
    // a cancelled CommandRunnerError for the same command, so callers see a single failure type.
    ProcessRunning::Result run(const QString &executable, const QStringList &arguments);

    // Recreated in init, so no test sees files or knobs from an earlier one.
    std::unique_ptr<StandinRoot> m_root;
    ProcessGuard m_guard;
};

ProcessRunning::Result TestStandin::run(const QString &executable, const QStringList &arguments)
{
    ProcessRunner runner;
    // The environment comes from Command::xcodeToolEnvironment for this root's developer
    // directory, so tools resolve inside the root.
    const Command command{QUrl::fromLocalFile(executable),
                          arguments,
                          Command::xcodeToolEnvironment(m_root->developerDirectory()),
                          std::nullopt};
    auto result = QuillstemTest::runTask(runner.run(command));
    if (!result)
        return std::unexpected(CommandRunnerError::cancelled(command));
    return *result;
}

void TestStandin::init()
{
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    // Armed only after the root is ready, then checked in cleanup.
    m_guard.arm();
}

void TestStandin::cleanup()
{
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestStandin::makeRootLaysOutAWholeRoot()
{
    // pathOf maps each absolute path to its place inside the root. Every listed tool must exist
    // there and be executable.
    const QStringList executables = {
            "/Applications/Xcode.app/Contents/MacOS/Xcode",
            "/Applications/Xcode.app/Contents/Developer/usr/bin/xcodebuild",
            "/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/"
            "Simulator",
            "/usr/bin/xcrun",
            "/usr/bin/xcode-select",
            "/usr/bin/xed",
    };
    for (const QString &path : executables)
        QVERIFY2(QFileInfo(m_root->pathOf(path)).isExecutable(), qPrintable(path));
    QVERIFY(QFileInfo(m_root->pathOf("/Applications/Xcode.app/Contents/Info.plist")).isFile());
    // /usr/local/bin must exist but hold nothing.
    QVERIFY(QDir(m_root->pathOf("/usr/local/bin")).isEmpty());
    QVERIFY(QFileInfo(m_root->sampleProjectPath() + "/xcshareddata/xcschemes/SampleApp.xcscheme")
                    .isFile());

    // The state records the default selected developer directory, two devices and a simulator list
    // that must include the two named models.
    const QJsonObject state = m_root->state();
    QCOMPARE(state.value("selectedDeveloperDirectory").toString(),
             "/Applications/Xcode.app/Contents/Developer");
    QCOMPARE(state.value("devices").toArray().size(), 2);
    QStringList simulators;
    for (const QJsonValue &simulator : state.value("simulators").toArray())
        simulators << simulator.toObject().value("name").toString();
    QVERIFY(simulators.contains("iPhone 16 Pro"));
    QVERIFY(simulators.contains("iPad Pro 13-inch (M4)"));
}

void TestStandin::newRootAnswersEveryQuery_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expectedLines");

    // In expected lines "<root>" stands for the root path, and in arguments "<project>" stands for
    // the sample project path; both are replaced in the test. The tool "xcodebuild" means
    // xcodebuildPath(), and any other tool goes through pathOf.
    QTest::newRow("xcode-select -p")
            << "/usr/bin/xcode-select" << QStringList{"-p"}
            << QStringList{"<root>/Applications/Xcode.app/Contents/Developer"};
    QTest::newRow("xcodebuild -version") << "xcodebuild" << QStringList{"-version"}
                                         << QStringList{"Xcode 16.4", "Build version 16F6"};
    QTest::newRow("xcodebuild -list -json")
            << "xcodebuild" << QStringList{"-project", "<project>", "-list", "-json"}
            << QStringList{"{\"project\":{\"configurations\":[\"Debug\",\"Release\"],\"name\":"
                           "\"SampleApp\","
                           "\"schemes\":[\"SampleApp\"],\"targets\":[\"SampleApp\"]}}"};
    QTest::newRow("xcodebuild -showdestinations")
            << "xcodebuild"
            << QStringList{"-project", "<project>", "-scheme", "SampleApp", "-showdestinations"}
            << QStringList{
                       "Available destinations for the \"SampleApp\" scheme:",
                       "{ platform:macOS, arch:arm64, variant:Designed for [iPad,iPhone], "
                       "id:00006001-001C30D02E38801E, name:My Mac }",
                       "{ platform:iOS, arch:arm64, id:00008120-001A2D3E0C3BC01E, name:Quillstem "
                       "Test iPhone }",
                       "{ platform:iOS, id:dvtdevice-DVTiPhonePlaceholder-iphoneos:placeholder, "
                       "name:Any iOS Device }",
                       "{ platform:iOS Simulator, arch:arm64, "
                       "id:5A3C1E2B-7D4F-4E8A-9B61-0C2D3E4F5A61, OS:18.4, name:iPhone 16 Pro }",
                       "Ineligible destinations for the \"SampleApp\" scheme:"};
}

void TestStandin::newRootAnswersEveryQuery()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expectedLines);

    const QString executable
            = tool == "xcodebuild" ? m_root->xcodebuildPath() : m_root->pathOf(tool);
    arguments.replaceInStrings("<project>", m_root->sampleProjectPath());
    const auto result = run(executable, arguments);
    QVERIFY_EXPECTED(result);
    QCOMPARE(result->terminationStatus, 0);
    QString output = result->standardOutput;
    // JSON output is rewritten in compact form, which removes whitespace differences. A
    // QJsonObject keeps its keys sorted, which is why the expected line lists configurations,
    // name, schemes and targets alphabetically.
    if (output.startsWith('{'))
        output = QString::fromUtf8(
                QJsonDocument::fromJson(output.toUtf8()).toJson(QJsonDocument::Compact));
    // Lines are split with empty ones skipped and then trimmed, so indentation does not matter.
    QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.trimmed();
    // Each expected line only has to appear somewhere. Order is not checked and extra lines are
    // allowed.
    for (QString expected : std::as_const(expectedLines)) {
        expected.replace("<root>", m_root->path());
        QVERIFY2(lines.contains(expected),
                 qPrintable(expected + "\nnot in\n" + result->standardOutput));
    }
}

void TestStandin::workspaceListsItsOwnAndItsProjectsSchemes()
{
    // Builds a workspace beside the sample project that refers to SampleApp.xcodeproj through a
    // group location and has its own shared scheme, Everything.
    const QString workspace = m_root->pathOf("/Projects/SampleApp/SampleApp.xcworkspace");
    QVERIFY(QDir().mkpath(workspace + "/xcshareddata/xcschemes"));
    QFile contents(workspace + "/contents.xcworkspacedata");
    QVERIFY(contents.open(QIODevice::WriteOnly));
    contents.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workspace\n   version = \"1.0\">\n"
                   "   <FileRef\n      location = \"group:SampleApp.xcodeproj\">\n   "
                   "</FileRef>\n</Workspace>\n");
    contents.close();
    QFile scheme(workspace + "/xcshareddata/xcschemes/Everything.xcscheme");
    QVERIFY(scheme.open(QIODevice::WriteOnly));
    scheme.write("<Scheme/>\n");
    scheme.close();

    const auto result = run(m_root->xcodebuildPath(), {"-workspace", workspace, "-list", "-json"});
    QVERIFY_EXPECTED(result);
    const QJsonObject body = QJsonDocument::fromJson(result->standardOutput.toUtf8())
                                     .object()
                                     .value("workspace")
                                     .toObject();
    QCOMPARE(body.value("name").toString(), "SampleApp");
    // The listing merges the workspace's own scheme with the project's, sorted, and has no
    // configurations key; the parser tests above handle that with the defaults.
    QCOMPARE(body.value("schemes").toArray(), QJsonArray({"Everything", "SampleApp"}));
    QVERIFY(!body.contains("configurations"));
}

void TestStandin::unknownSchemeFailsLikeXcodebuild()
{
    const auto result = run(
            m_root->xcodebuildPath(),
            {"-project", m_root->sampleProjectPath(), "-scheme", "Nope", "-showdestinations"});
    QVERIFY_EXPECTED(result);
    // An unknown scheme must exit with 65, write nothing to standard output and start its error
    // text with the expected message.
    QCOMPARE(result->terminationStatus, 65);
    QVERIFY(result->standardOutput.isEmpty());
    QVERIFY(result->standardError.startsWith("xcodebuild: error: The project named \"SampleApp\" "
                                             "does not contain a scheme named \"Nope\"."));
}

void TestStandin::recordedAnswerReplacesTheGeneratedOne()
{
    const QString recorded = QFINDTESTDATA("../data/toolchain/list-project.json");
    QVERIFY(!recorded.isEmpty());
    // With standardOutputFile set, the answer comes from the recorded file even for a project path
    // that does not exist.
    QVERIFY(m_root->setAnswer("xcodebuild -list", {{"standardOutputFile", recorded}}));
    const auto result = run(m_root->xcodebuildPath(),
                            {"-project", "/nowhere/Orchard.xcodeproj", "-list", "-json"});
    QVERIFY_EXPECTED(result);
    QFile file(recorded);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The output must equal the file's whole contents read as UTF-8, with exit status 0.
    QCOMPARE(result->standardOutput, QString::fromUtf8(file.readAll()));
    QCOMPARE(result->terminationStatus, 0);
}

void TestStandin::whatIsNoFileFailsTheToolAtOnce_data()
{
    QTest::addColumn<bool>("isState");
    QTest::addColumn<PlantedEntry::Kind>("kind");
    // Each planted kind gets two rows: once at the root's state path and once at the file a
    // recorded answer names.
    for (const auto &[kind, name] : PlantedEntry::kinds()) {
        QTest::addRow("%s as the root's state", name) << true << kind;
        QTest::addRow("%s as a recorded answer", name) << false << kind;
    }
}

void TestStandin::whatIsNoFileFailsTheToolAtOnce()
{
    QFETCH(bool, isState);
    QFETCH(PlantedEntry::Kind, kind);
    const QString recorded = m_root->path() + "/recorded.json";
    if (!isState)
        QVERIFY(m_root->setAnswer("xcodebuild -list", {{"standardOutputFile", recorded}}));
    const PlantedEntry planted(kind, isState ? m_root->statePath() : recorded);
    QVERIFY(planted.isValid());
    const auto result = run(m_root->xcodebuildPath(),
                            {"-project", m_root->sampleProjectPath(), "-list", "-json"});
    QVERIFY_EXPECTED(result);
    // The tool must fail with a non-zero status and say the path "is not a regular file".
    QCOMPARE_NE(result->terminationStatus, 0);
    QVERIFY2(result->standardError.contains("is not a regular file"),
             qPrintable(result->standardError));
    QVERIFY(!planted.rescued());
}

void TestStandin::containerKnobsWinOverTheRoots()
{
    // The root-wide answer sets only standard output, and the container answer for the sample
    // project sets standard error and status 74.
    QVERIFY(m_root->setAnswer("xcodebuild -list", {{"standardOutput", "root\n"}}));
    QVERIFY(m_root->setContainerAnswer(
            m_root->sampleProjectPath(),
            "xcodebuild -list",
            {{"standardError", "xcodebuild: error: damaged\n"}, {"exitStatus", 74}}));
    const auto result = run(m_root->xcodebuildPath(),
                            {"-project", m_root->sampleProjectPath(), "-list", "-json"});
    QVERIFY_EXPECTED(result);
    // The container answer overrides only the keys it sets: status and standard error come from
    // it, while standard output still comes from the root, "root\n".
    QCOMPARE(result->terminationStatus, 74);
    QCOMPARE(result->standardOutput, "root\n");
    QCOMPARE(result->standardError, "xcodebuild: error: damaged\n");
}

void TestStandin::makeRootKeepsTheWorldOfAnExistingRoot()
{
    // A non-default selection is made first so the rerun can be shown to keep it.
    QVERIFY(m_root->selectDeveloperDirectory("/Library/Developer/CommandLineTools"));
    QProcess again;
    // Runs make-root again on the existing root. The wait is bounded through hangBoundMs so a hang
    // fails instead of blocking the run.
    again.start(StandinRoot::standinPath(), {"make-root", m_root->path()});
    QVERIFY(again.waitForFinished(QuillstemTest::hangBoundMs(30000)));
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(m_root->state().value("selectedDeveloperDirectory").toString(),
             "/Library/Developer/CommandLineTools");
    // The rerun must keep the selection and leave the tools in place.
    QVERIFY(QFileInfo(m_root->xcodebuildPath()).isExecutable());
}

void TestStandin::xcodeRunsUntilTerminated()
{
    QProcess xcode;
    xcode.start(m_root->pathOf("/Applications/Xcode.app/Contents/MacOS/Xcode"), {});
    // The process must still be running when terminated, since it does not exit on its own.
    QVERIFY(xcode.waitForStarted());
    xcode.terminate();
    QVERIFY(xcode.waitForFinished(QuillstemTest::hangBoundMs(5000)));
    // Ended by the signal, not on its own.
    QCOMPARE(xcode.exitStatus(), QProcess::CrashExit);
    // The exit code is expected to be the signal number, SIGTERM.
    QCOMPARE(xcode.exitCode(), SIGTERM);
}

QS_REGISTER_TEST(TestStandin);
#include "tst_Standin.moc"

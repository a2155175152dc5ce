#include "Services/XcodeProjectService.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>

// Project queries against the stand-in's xcodebuild and the sample project of a new root.
class TestXcodeProjectService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void commandRunsInTheContainersFolder_data();
    void commandRunsInTheContainersFolder();
    void listsTheSampleProject();
    void listsAWorkspace();
    void listingFailures_data();
    void listingFailures();
    void runnableDestinationsOnly();
    void recordedDestinationsPlayThrough();
    void unknownSchemeShowsTheToolsMessage();
    void xcodeWithoutXcodebuildCannotLaunch();
    void cancelledQuery();

private:
    XcodeInstallation xcode() const;

    std::unique_ptr<StandinRoot> m_root;
    ProcessGuard m_guard;
    // A single service is shared by every test of the class, while the root it queries is made
    // anew in each init.
    XcodeProjectService m_service;
};

XcodeInstallation TestXcodeProjectService::xcode() const
{
    // The installation is built positionally: app path, developer directory, version, build, and
    // the current flag. Its field order therefore matters here.
    return XcodeInstallation{
            m_root->xcodeAppPath(), m_root->developerDirectory(), "16.4", "16F6", true};
}

void TestXcodeProjectService::init()
{
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    m_guard.arm();
}

void TestXcodeProjectService::cleanup()
{
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestXcodeProjectService::commandRunsInTheContainersFolder_data()
{
    QTest::addColumn<QString>("containerPath");
    QTest::addColumn<ProjectContainerKind>("kind");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("folder");
    // The flag follows the kind. The working folder is the container's parent folder, even when a
    // workspace path ends in a slash.
    QTest::newRow("project") << "/Users/me/App/App.xcodeproj" << ProjectContainerKind::project
                             << "-project"
                             << "/Users/me/App";
    QTest::newRow("workspace, trailing slash")
            << "/Users/me/App/App.xcworkspace/" << ProjectContainerKind::workspace << "-workspace"
            << "/Users/me/App";
}

void TestXcodeProjectService::commandRunsInTheContainersFolder()
{
    QFETCH(QString, containerPath);
    QFETCH(ProjectContainerKind, kind);
    QFETCH(QString, flag);
    QFETCH(QString, folder);
    // The paths are literals and need not exist, because command() only builds the command and
    // runs nothing.
    const XcodeInstallation installation{"/Applications/Xcode.app",
                                         "/Applications/Xcode.app/Contents/Developer",
                                         "16.4",
                                         "16F6",
                                         true};
    const Command command
            = XcodeProjectService::command(installation, containerPath, kind, {"-list", "-json"});
    // For the project row, the executable is <developer directory>/usr/bin/xcodebuild, the
    // arguments are "-project", the path, "-list" and "-json", and the working folder is
    // /Users/me/App.
    QCOMPARE(command.executableURL.toLocalFile(),
             "/Applications/Xcode.app/Contents/Developer/usr/bin/xcodebuild");
    // The container path is passed on as given, trailing slash and all.
    QCOMPARE(command.arguments, QStringList({flag, containerPath, "-list", "-json"}));
    QCOMPARE(command.currentDirectoryURL->toLocalFile(), folder);
    // DEVELOPER_DIR makes xcodebuild use this installation rather than whichever Xcode
    // xcode-select points at.
    QCOMPARE(command.environment.value("DEVELOPER_DIR"), installation.developerDirectory);
}

void TestXcodeProjectService::listsTheSampleProject()
{
    QS_AWAIT(list,
             m_service.listSchemes(
                     xcode(), m_root->sampleProjectPath(), ProjectContainerKind::project));
    QVERIFY_EXPECTED(list);
    QCOMPARE(list->schemes, QStringList{"SampleApp"});
    QCOMPARE(list->buildConfigurations, QStringList({"Debug", "Release"}));
}

void TestXcodeProjectService::listsAWorkspace()
{
    // The workspace is written by hand and refers only to the sample project, so its listing is
    // expected to match the project's own.
    const QString workspace = m_root->pathOf("/Projects/SampleApp/SampleApp.xcworkspace");
    QVERIFY(QDir().mkpath(workspace));
    QFile contents(workspace + "/contents.xcworkspacedata");
    QVERIFY(contents.open(QIODevice::WriteOnly));
    contents.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workspace version = \"1.0\">\n"
            "   <FileRef location = \"group:SampleApp.xcodeproj\"></FileRef>\n</Workspace>\n");
    contents.close();
    QS_AWAIT(list, m_service.listSchemes(xcode(), workspace, ProjectContainerKind::workspace));
    QVERIFY_EXPECTED(list);
    QCOMPARE(list->schemes, QStringList{"SampleApp"});
    QCOMPARE(list->buildConfigurations, QStringList({"Debug", "Release"}));
}

void TestXcodeProjectService::listingFailures_data()
{
    QTest::addColumn<QJsonObject>("knobs");
    QTest::addColumn<QString>("description");
    // Descriptions are compared by prefix only, so whatever parse detail follows "not valid JSON"
    // may vary.
    QTest::newRow("garbage output") << QJsonObject{{"standardOutput", "\x01garbage{{"}}
                                    << "Xcode returned metadata that is not valid JSON";
    QTest::newRow("wrong shape") << QJsonObject{{"standardOutput", "[]"}}
                                 << "Xcode returned metadata in an unexpected format.";
    // With exit status 74, the description is the tool's standard error without its trailing
    // newline. With no output at all, a generic message naming the status is used.
    QTest::newRow("exit 74 with a message")
            << QJsonObject{{"standardError",
                            "xcodebuild: error: Unable to read project 'SampleApp.xcodeproj'.\n"},
                           {"exitStatus", 74}}
            << "xcodebuild: error: Unable to read project 'SampleApp.xcodeproj'.";
    QTest::newRow("exit 1 without output")
            << QJsonObject{{"exitStatus", 1}} << "xcodebuild exited with status 1.";
}

void TestXcodeProjectService::listingFailures()
{
    QFETCH(QJsonObject, knobs);
    QFETCH(QString, description);
    // This answer replaces the listing for the sample project only.
    QVERIFY(m_root->setContainerAnswer(m_root->sampleProjectPath(), "xcodebuild -list", knobs));
    QS_AWAIT(list,
             m_service.listSchemes(
                     xcode(), m_root->sampleProjectPath(), ProjectContainerKind::project));
    QVERIFY(!list);
    QVERIFY2(list.error().description().startsWith(description),
             qPrintable(list.error().description()));
    // None of these failures may be mistaken for a cancellation.
    QVERIFY(!list.error().isCancellation());
}

void TestXcodeProjectService::runnableDestinationsOnly()
{
    QS_AWAIT(destinations,
             m_service.destinations(xcode(),
                                    m_root->sampleProjectPath(),
                                    ProjectContainerKind::project,
                                    "SampleApp"));
    QVERIFY_EXPECTED(destinations);
    QStringList names;
    // Every destination returned must be runnable. Their order follows the tool's output.
    for (const RunDestination &destination : *destinations) {
        names << destination.name;
        QVERIFY(destination.isRunnable());
    }
    QCOMPARE(names,
             QStringList({"My Mac",
                          "Quillstem Test iPhone",
                          "iPhone 16 Pro",
                          "iPhone 16",
                          "iPad Pro 13-inch (M4)"}));
    // Index 2 is the first simulator in that order.
    const RunDestination &simulator = destinations->at(2);
    QCOMPARE(simulator.identifier, "5A3C1E2B-7D4F-4E8A-9B61-0C2D3E4F5A61");
    QCOMPARE(simulator.platform, "iOS Simulator");
    QCOMPARE(simulator.operatingSystem, "18.4");
    QCOMPARE(simulator.kind(), RunDestinationKind::simulator);
}

void TestXcodeProjectService::recordedDestinationsPlayThrough()
{
    QVERIFY(m_root->setAnswer(
            "xcodebuild -showdestinations",
            {{"standardOutputFile",
              QFINDTESTDATA("../data/toolchain/showdestinations-workspace.txt")},
             {"standardError",
              "2025-06-02 10:14:07.412 xcodebuild[4012:77215] Writing error result bundle\n"}}));
    QS_AWAIT(destinations,
             m_service.destinations(xcode(),
                                    m_root->sampleProjectPath(),
                                    ProjectContainerKind::project,
                                    "Orchard"));
    QVERIFY_EXPECTED(destinations);
    QStringList names;
    for (const RunDestination &destination : *destinations)
        names << destination.name;
    QCOMPARE(names,
             QStringList({"My Mac", "Dana’s iPhone", "iPad (A16)", "iPhone 16 Pro", "iPhone 15"}));
}

void TestXcodeProjectService::unknownSchemeShowsTheToolsMessage()
{
    QS_AWAIT(destinations,
             m_service.destinations(
                     xcode(), m_root->sampleProjectPath(), ProjectContainerKind::project, "Nope"));
    QVERIFY(!destinations);
    // The unknown scheme gives exit status 65, reported as a non-zero exit. Its description is the
    // tool's whole message.
    QCOMPARE(destinations.error().commandError->kind, CommandRunnerError::Kind::nonZeroExit);
    QCOMPARE(destinations.error().commandError->result->terminationStatus, 65);
    QCOMPARE(destinations.error().description(),
             "xcodebuild: error: The project named \"SampleApp\" does not contain a scheme named "
             "\"Nope\". The \"-list\" "
             "option can be used to find the names of the schemes in the project.");
}

void TestXcodeProjectService::xcodeWithoutXcodebuildCannotLaunch()
{
    // With xcodebuild removed, the process cannot start. That is reported as unableToLaunch, not
    // as an exit status.
    QVERIFY(QFile::remove(m_root->xcodebuildPath()));
    QS_AWAIT(list,
             m_service.listSchemes(
                     xcode(), m_root->sampleProjectPath(), ProjectContainerKind::project));
    QVERIFY(!list);
    QCOMPARE(list.error().commandError->kind, CommandRunnerError::Kind::unableToLaunch);
    QVERIFY(list.error().description().startsWith("Unable to launch xcodebuild: "));
}

void TestXcodeProjectService::cancelledQuery()
{
    // The 30-second delay keeps the query running while the stop arrives. The stop is requested
    // after the task is made but before it is awaited, and the query ends as a cancellation
    // instead of waiting out the delay.
    QVERIFY(m_root->setAnswer("xcodebuild -showdestinations", {{"delayMilliseconds", 30000}}));
    std::stop_source source;
    auto task = m_service.destinations(xcode(),
                                       m_root->sampleProjectPath(),
                                       ProjectContainerKind::project,
                                       "SampleApp",
                                       source.get_token());
    source.request_stop();
    QS_AWAIT(destinations, std::move(task));
    QVERIFY(!destinations);
    QVERIFY(destinations.error().isCancellation());
}

QS_REGISTER_TEST(TestXcodeProjectService);
#include "tst_XcodeProjectService.moc"

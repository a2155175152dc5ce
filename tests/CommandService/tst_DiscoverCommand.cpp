#include "ServiceFixture.h"
#include "StandinProjects.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QTest>

namespace {

// A nullopt path leaves projectPath unset, which withoutProjectPath expects to be refused as
// invalid arguments.
QuillstemCommandRequest discoverAt(const std::optional<QString> &path)
{
    QuillstemCommandRequest request = ServiceFixture::request(QuillstemCommandName::discover);
    request.projectPath = path;
    return request;
}

} // namespace

class TestDiscoverCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Armed before anything else in the test runs, so the check in cleanup covers the whole
        // test.
        m_guard.arm();
        m_root = std::make_unique<StandinRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        // Must succeed before any test that expects destinations in the discovery.
        QVERIFY(StandinProjects::keepDestinations(*m_root));
        m_folder = m_root->pathOf(QStringLiteral("/Work/App"));
        m_project = StandinProjects::makeContainer(
                m_folder,
                QStringLiteral("App.xcodeproj"),
                {QStringLiteral("App"), QStringLiteral("AppTests")});
    }
    void cleanup()
    {
        // Reset before verify, so the guard checks only after the root is gone.
        m_root.reset();
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void withoutProjectPath();
    void aWorkspaceAndAProject();
    void twoInstallationsNeitherCurrent();
    void severalSchemesAndNoneNamed();
    void aNamedScheme();
    void theOnlyScheme();
    void refusals_data();
    void refusals();

private:
    ProcessGuard m_guard;
    std::unique_ptr<StandinRoot> m_root;
    // The App folder inside the root; m_project is the App.xcodeproj made there.
    QString m_folder;
    QString m_project;
};

void TestDiscoverCommand::withoutProjectPath()
{
    ServiceFixture f(m_root.get());
    QCOMPARE(outcome(f.send(discoverAt(std::nullopt))),
             QStringLiteral("invalid_arguments: discover requires a project path."));
}

// A workspace beside the project makes the folder ambiguous: both containers are expected,
// workspace first, with no project selected, so schemes, configurations and destinations stay
// empty. The single installation is expected as current.
void TestDiscoverCommand::aWorkspaceAndAProject()
{
    const QString workspace = StandinProjects::makeContainer(
            m_folder, QStringLiteral("App.xcworkspace"), {QStringLiteral("App")});
    ServiceFixture f(m_root.get());
    const QuillstemCommandResponse response = f.send(discoverAt(m_folder));
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QVERIFY(!response.message);
    const QuillstemCommandDiscovery &discovery = *response.discovery;
    QCOMPARE(discovery.xcodes,
             QList<QuillstemCommandXcode>{(QuillstemCommandXcode{QStringLiteral("Xcode 16.4"),
                                                                 m_root->xcodeAppPath(),
                                                                 m_root->developerDirectory(),
                                                                 QStringLiteral("16.4"),
                                                                 QStringLiteral("16F6"),
                                                                 true})});
    QCOMPARE(discovery.containers,
             (QList<QuillstemCommandContainer>{
                     {QStringLiteral("App.xcworkspace"), workspace, QStringLiteral("workspace")},
                     {QStringLiteral("App.xcodeproj"), m_project, QStringLiteral("project")}}));
    QCOMPARE(discovery.selectedXcodePath, m_root->developerDirectory());
    QVERIFY(!discovery.selectedProjectPath);
    QVERIFY(!discovery.selectedScheme);
    QVERIFY(discovery.schemes.isEmpty() && discovery.buildConfigurations.isEmpty()
            && discovery.destinations.isEmpty());
    // The empty lists must still appear as arrays on the wire rather than be omitted.
    const QJsonObject wire
            = ServiceFixture::wire(response).value(QLatin1String("discovery")).toObject();
    QVERIFY(wire.value(QLatin1String("schemes")).isArray());
    QVERIFY(wire.value(QLatin1String("destinations")).isArray());
}

// A second installation plus no selected developer directory leaves no Xcode chosen; the project
// path is still selected, but schemes stay empty without an Xcode.
void TestDiscoverCommand::twoInstallationsNeitherCurrent()
{
    QVERIFY(m_root->makeXcode(m_root->pathOf(QStringLiteral("/Applications/Xcode-beta.app")),
                              QStringLiteral("26.0"),
                              QStringLiteral("17A5")));
    QVERIFY(m_root->selectDeveloperDirectory(QString()));
    ServiceFixture f(m_root.get());
    const QuillstemCommandResponse response = f.send(discoverAt(m_project));
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QCOMPARE(response.discovery->xcodes.size(), 2);
    QVERIFY(!response.discovery->selectedXcodePath);
    QCOMPARE(response.discovery->selectedProjectPath, m_project);
    QVERIFY(response.discovery->schemes.isEmpty());

    QuillstemCommandRequest blank = discoverAt(m_project);
    // A blank reference is refused as ambiguous instead of being treated as absent, and the
    // refusal carries no discovery.
    blank.xcodeReference = QStringLiteral("   ");
    const QuillstemCommandResponse refused = f.send(blank);
    QCOMPARE(outcome(refused),
             QStringLiteral(
                     "ambiguous_selection: Quillstem could not choose an Xcode installation."));
    QVERIFY(!refused.discovery);

    QuillstemCommandRequest named = discoverAt(m_project);
    // The lower-case reference is expected to match the Xcode-beta.app installation, whose
    // Developer directory becomes selected and whose schemes are then listed.
    named.xcodeReference = QStringLiteral("xcode-beta");
    const QuillstemCommandResponse chosen = f.send(named);
    QCOMPARE(chosen.discovery->selectedXcodePath,
             m_root->pathOf(QStringLiteral("/Applications/Xcode-beta.app/Contents/Developer")));
    QCOMPARE(chosen.discovery->schemes,
             (QStringList{QStringLiteral("App"), QStringLiteral("AppTests")}));
}

// With two schemes and none named, schemes and configurations are listed, but no scheme is
// selected and no destinations are given.
void TestDiscoverCommand::severalSchemesAndNoneNamed()
{
    ServiceFixture f(m_root.get());
    const QuillstemCommandResponse response = f.send(discoverAt(m_folder));
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    const QuillstemCommandDiscovery &discovery = *response.discovery;
    QCOMPARE(discovery.selectedProjectPath, m_project);
    QCOMPARE(discovery.schemes, (QStringList{QStringLiteral("App"), QStringLiteral("AppTests")}));
    QCOMPARE(discovery.buildConfigurations,
             (QStringList{QStringLiteral("Debug"), QStringLiteral("Release")}));
    QVERIFY(discovery.destinations.isEmpty());
    QVERIFY(!discovery.selectedScheme);
}

// The spaced, lower-case name is expected to select App; destination and configuration references
// are set, yet the single Mac destination is still listed, so discover disregards them.
void TestDiscoverCommand::aNamedScheme()
{
    ServiceFixture f(m_root.get());
    QuillstemCommandRequest request = discoverAt(m_folder);
    request.scheme = QStringLiteral(" app ");
    request.destinationReference = QStringLiteral("ignored");
    request.buildConfiguration = QStringLiteral("ignored");
    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    const QuillstemCommandDiscovery &discovery = *response.discovery;
    QCOMPARE(discovery.selectedScheme, QStringLiteral("App"));
    const QString mac = StandinProjects::macIdentifier(*m_root);
    QCOMPARE(discovery.destinations,
             QList<QuillstemCommandDestination>{
                     (QuillstemCommandDestination{QStringLiteral("macOS|") + mac,
                                                  mac,
                                                  QStringLiteral("My Mac"),
                                                  QStringLiteral("macOS"),
                                                  std::nullopt,
                                                  QStringLiteral("arm64")})});
}

// A project with only one scheme selects it without a name and lists one destination.
void TestDiscoverCommand::theOnlyScheme()
{
    const QString tool
            = StandinProjects::makeContainer(m_root->pathOf(QStringLiteral("/Work/Tool")),
                                             QStringLiteral("Tool.xcodeproj"),
                                             {QStringLiteral("Runner")});
    ServiceFixture f(m_root.get());
    const QuillstemCommandResponse response = f.send(discoverAt(tool));
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QCOMPARE(response.discovery->selectedScheme, QStringLiteral("Runner"));
    QCOMPARE(response.discovery->destinations.size(), 1);
}

void TestDiscoverCommand::refusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("suggestions");
    QTest::newRow("no such folder") << "/Work/Missing"
                                    << ""
                                    << "command_failed: Choose an Xcode project, workspace, or a "
                                       "folder containing one. Standalone "
                                       "Swift packages are not supported in v1."
                                    << QStringList{};
    QTest::newRow("an empty folder")
            << "/Work"
            << ""
            << "command_failed: No .xcworkspace or .xcodeproj was found in Empty." << QStringList{};
    QTest::newRow("no such scheme")
            << "/Work/App"
            << "Server"
            << "scheme_not_found: No scheme matches 'Server'."
            << QStringList{QStringLiteral("App"), QStringLiteral("AppTests")};
}

void TestDiscoverCommand::refusals()
{
    QFETCH(QString, path);
    QFETCH(QString, scheme);
    QFETCH(QString, expected);
    QFETCH(QStringList, suggestions);
    // Gives the empty folder nested subfolders but no container, so the search finds nothing in
    // Empty.
    QDir().mkpath(m_root->pathOf(QStringLiteral("/Work/Empty/Sub/Deeper")));
    ServiceFixture f(m_root.get());
    QuillstemCommandRequest request = discoverAt(
            m_root->pathOf(path == QLatin1String("/Work") ? QStringLiteral("/Work/Empty") : path));
    if (!scheme.isEmpty())
        request.scheme = scheme;
    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), expected);
    // Only the scheme row expects suggestions, listing the project's schemes.
    QCOMPARE(response.error->suggestions, suggestions);
    // A refusal is expected to carry no discovery.
    QVERIFY(!response.discovery);
}

// Registers the class with the shared test main.
QS_REGISTER_TEST(TestDiscoverCommand);
#include "tst_DiscoverCommand.moc"

/*
 * Tests ProjectDiscoveryService::discoverContainers on real folder trees and
 * ProjectSelectionService's two choose methods. Each test gets a fresh QTemporaryDir, and
 * makeEntries builds folders and empty files under its "Chosen" subfolder. Rows cover a location
 * named like a container, which is accepted by name alone, then the order and depth rules for a
 * folder's contents, then the failure descriptions. The selection test injects a panel function
 * that records each PanelOptions and returns the current answer, so every choose call can be
 * checked against the options it asked for.
 */
#include "Services/ProjectDiscoveryService.h"
#include "Services/ProjectSelectionService.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Project discovery in real folder trees, and the two open panels through a stand-in panel.
class TestProjectDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void locationNamedLikeAContainer_data();
    void locationNamedLikeAContainer();
    void containersOfAFolder_data();
    void containersOfAFolder();
    void failures_data();
    void failures();
    void sampleProjectOfANewRoot();
    void panelsAskAndPassOn();

private:
    QString folder() const { return m_folder->path(); }
    void makeEntries(const QStringList &entries);

    // Replaced in every init, so one row's entries never show up in the next.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestProjectDiscovery::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// Entries ending in "/" are folders (a container is always one), the rest empty files.
void TestProjectDiscovery::makeEntries(const QStringList &entries)
{
    for (const QString &entry : entries) {
        // Every entry lands under "Chosen/", so Chosen itself exists only if at least one entry is
        // given.
        const QString path = folder() + "/Chosen/" + entry;
        if (entry.endsWith('/')) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Parent folders are made first, so entries like "Sources/App/main.swift" work.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            // Opening for writing creates the empty file; it closes when the QFile leaves scope.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
}

void TestProjectDiscovery::locationNamedLikeAContainer_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("path");
    QTest::addColumn<ProjectContainerKind>("kind");
    // Nothing exists at this path: the extension alone decides, whatever its case.
    QTest::newRow("mixed case, nothing on disk")
            << "/nowhere/App.XcodeProj"
            << "/nowhere/App.XcodeProj" << ProjectContainerKind::project;
    QTest::newRow("upper case") << "/nowhere/App.XCODEPROJ"
                                << "/nowhere/App.XCODEPROJ" << ProjectContainerKind::project;
    // Standardizing drops "./", folds "Sub/.." away and removes the trailing slash, giving
    // "/nowhere/App.xcworkspace".
    QTest::newRow("workspace, standardized")
            << "/nowhere/./Sub/../App.xcworkspace/"
            << "/nowhere/App.xcworkspace" << ProjectContainerKind::workspace;
}

void TestProjectDiscovery::locationNamedLikeAContainer()
{
    QFETCH(QString, location);
    QFETCH(QString, path);
    QFETCH(ProjectContainerKind, kind);
    const auto containers
            = ProjectDiscoveryService().discoverContainers(QUrl::fromLocalFile(location));
    QVERIFY(containers);
    QCOMPARE(*containers, (QList<ProjectContainer>{{path, kind}}));
}

void TestProjectDiscovery::containersOfAFolder_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("workspace before project") << QStringList{"App.xcodeproj/", "App.xcworkspace/"}
                                              << QStringList{"App.xcworkspace", "App.xcodeproj"};
    // The subfolder's workspace is ignored because Chosen itself already holds a project.
    QTest::newRow("subfolders only when the folder has none")
            << QStringList{"a.xcodeproj/", "B/b.xcworkspace/"} << QStringList{"a.xcodeproj"};
    // Only subfolders without an extension are searched: Sub1 is, Sub.d is not, and the file
    // README is skipped.
    QTest::newRow("one level down, entries without extension")
            << QStringList{"Sub1/p.xcodeproj/", "Sub.d/q.xcodeproj/", "README"}
            << QStringList{"Sub1/p.xcodeproj"};
    // deep.xcodeproj sits two levels down and is not found.
    QTest::newRow("nothing deeper than one level")
            << QStringList{"A/B/deep.xcodeproj/", "C/c.xcodeproj/"} << QStringList{"C/c.xcodeproj"};
    // Case is ignored and digit runs compare by value, so 1 < 9 < 10.
    QTest::newRow("digit runs by value")
            << QStringList{"Project10.xcodeproj/", "Project9.xcodeproj/", "project1.xcodeproj/"}
            << QStringList{"project1.xcodeproj", "Project9.xcodeproj", "Project10.xcodeproj"};
    QTest::newRow("hidden entries skipped")
            << QStringList{".Old.xcodeproj/", "New.xcodeproj/"} << QStringList{"New.xcodeproj"};
}

void TestProjectDiscovery::containersOfAFolder()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, found);
    makeEntries(entries);
    const auto containers = ProjectDiscoveryService().discoverContainers(
            QUrl::fromLocalFile(folder() + "/Chosen"));
    // The error description is shown only when discovery fails.
    QVERIFY2(containers, containers ? "" : qPrintable(containers.error().description()));
    QStringList paths;
    for (const ProjectContainer &container : *containers) {
        QVERIFY(container.path.startsWith(folder() + "/Chosen/"));
        // Drops the temporary folder's path plus "/Chosen/", which is 8 characters.
        paths << container.path.mid(folder().size() + 8);
    }
    QCOMPARE(paths, found);
}

void TestProjectDiscovery::failures_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("description");
    // The message names the last component of the chosen location.
    const QString none = "No .xcworkspace or .xcodeproj was found in Chosen.";
    const QString unsupported
            = "Choose an Xcode project, workspace, or a folder containing one. Standalone Swift "
              "packages are not supported in v1.";
    QTest::newRow("only a hidden container") << QStringList{".Old.xcodeproj/"} << "Chosen" << none;
    QTest::newRow("a package folder")
            << QStringList{"Package.swift", "Sources/App/main.swift"} << "Chosen" << none;
    // With a trailing slash, the folder is still named "x".
    QTest::newRow("empty folder, trailing slash")
            << QStringList{"x/"} << "Chosen/x/"
            << "No .xcworkspace or .xcodeproj was found in x.";
    // A line break in the name is shown as the two characters "\n".
    QTest::newRow("a folder name with a line break, shown on one line")
            << QStringList{"a\nb/"} << "Chosen/a\nb"
            << "No .xcworkspace or .xcodeproj was found in a\\nb.";
    // A folder holding Package.swift gets the "none" message; choosing Package.swift itself gets
    // the unsupported one.
    QTest::newRow("the package manifest itself")
            << QStringList{"Package.swift"} << "Chosen/Package.swift" << unsupported;
    // A location that does not exist and is not named like a container also gets the unsupported
    // message.
    QTest::newRow("nothing there") << QStringList{} << "Missing" << unsupported;
}

void TestProjectDiscovery::failures()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, location);
    QFETCH(QString, description);
    makeEntries(entries);
    const auto containers = ProjectDiscoveryService().discoverContainers(
            QUrl::fromLocalFile(folder() + "/" + location));
    QVERIFY(!containers);
    QCOMPARE(containers.error().description(), description);
}

void TestProjectDiscovery::sampleProjectOfANewRoot()
{
    const StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    const ProjectContainer sample{root.sampleProjectPath(), ProjectContainerKind::project};
    // The sample project must be found both from its own folder and from its parent, one level up.
    for (const QString &location : {root.pathOf("/Projects/SampleApp"), root.pathOf("/Projects")}) {
        const auto containers
                = ProjectDiscoveryService().discoverContainers(QUrl::fromLocalFile(location));
        QVERIFY(containers);
        QCOMPARE(*containers, QList<ProjectContainer>{sample});
    }
}

void TestProjectDiscovery::panelsAskAndPassOn()
{
    QList<ProjectSelectionService::PanelOptions> asked;
    std::optional<QUrl> answer = QUrl::fromLocalFile("/Users/me/App/App.xcodeproj");
    // The lambda captures asked and answer by reference, so changing answer later changes what the
    // next panel returns.
    const ProjectSelectionService service(
            [&](const ProjectSelectionService::PanelOptions &options) {
                asked << options;
                return answer;
            },
            SystemPaths("/tmp/root"));

    QCOMPARE(service.chooseProjectContainer(), answer);
    // takeLast takes the options of the call just made.
    const ProjectSelectionService::PanelOptions project = asked.takeLast();
    QCOMPARE(project.title, "Choose an Xcode Project");
    QCOMPARE(project.message, "Choose a project, workspace, or a folder containing one.");
    QCOMPARE(project.prompt, "Choose");
    QVERIFY(project.canChooseFiles && project.canChooseFolders && project.resolvesAliases);
    QVERIFY(!project.allowsMultipleSelection && !project.treatsFilePackagesAsFolders
            && !project.applicationsOnly);
    QCOMPARE(project.startingFolder, std::nullopt);

    answer = std::nullopt; // cancelled
    // A cancelled panel's nullopt must be passed straight back.
    QCOMPARE(service.chooseXcodeApplication(), std::nullopt);
    const ProjectSelectionService::PanelOptions xcode = asked.takeLast();
    QCOMPARE(xcode.title, "Choose Xcode");
    QCOMPARE(xcode.message, "Choose a full Xcode application.");
    QCOMPARE(xcode.prompt, "Choose");
    QVERIFY(xcode.canChooseFiles && !xcode.canChooseFolders && xcode.applicationsOnly
            && xcode.resolvesAliases);
    QVERIFY(!xcode.allowsMultipleSelection && !xcode.treatsFilePackagesAsFolders);
    // The Xcode panel starts in the root given to SystemPaths plus "/Applications".
    QCOMPARE(xcode.startingFolder, "/tmp/root/Applications");
}

QS_REGISTER_TEST(TestProjectDiscovery);
#include "tst_ProjectDiscovery.moc"

/*
 * Tests XcodeDiscoveryService against a StandinRoot, a fake root whose xcode-select and xcodebuild
 * answers a test can set. The tests check which installations are listed, in what order, which one
 * is marked current, and how the version output is read. Each test starts in init from a new root,
 * with the user's Applications folder made and the ProcessGuard armed; cleanup fails the test if
 * the guard reports a leak. discover runs the service's coroutine to its end, and describe turns
 * the results into strings that can be compared. The static applicationURL is checked on its own,
 * with no root involved.
 */
#include "Services/XcodeDiscoveryService.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>

// Xcode discovery against a stand-in root: /Applications/Xcode.app 16.4 selected, plus what each
// test adds. The user's Applications folder is <root>/Users/me/Applications.
class TestXcodeDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void currentInstallationComesFirst();
    void sameNameInBothFoldersOrdersByVersion();
    void nothingButCommandLineToolsFindsNothing();
    void selectedXcodeOutsideTheFoldersIsFound();
    void linkToAnXcodeIsOneInstallation();
    void applicationWithoutXcodebuildIsLeftOut();
    void selectionThroughALinkMarksNothingCurrent();
    void selectionWithATrailingSlashMarksNothingCurrent();
    void versionOutput_data();
    void versionOutput();
    void failingXcodeSelectMarksNothingCurrent();
    void cancelledDiscoveryStillListsWithoutVersions();
    void applicationURLForDeveloperDirectory_data();
    void applicationURLForDeveloperDirectory();

private:
    // The default stop token never asks for a stop, so discovery runs in full unless a test passes
    // its own token.
    QList<XcodeInstallation> discover(std::stop_token stopToken = {});
    QString userFolder() const { return m_root->pathOf("/Users/me/Applications"); }
    static QStringList describe(const QList<XcodeInstallation> &installations);

    std::unique_ptr<StandinRoot> m_root;
    ProcessGuard m_guard;
};

QList<XcodeInstallation> TestXcodeDiscovery::discover(std::stop_token stopToken)
{
    const XcodeDiscoveryService service(m_root->systemPaths(), userFolder());
    auto result = QuillstemTest::runTask(service.discoverInstallations(stopToken));
    // If runTask gives nothing back, the test gets an empty list and a warning, so it fails at its
    // own comparison instead of reading an empty result.
    if (!result) {
        qWarning("discovery did not finish");
        return {};
    }
    return *result;
}

// "Xcode 16.4 (16F6) current at /Applications/Xcode.app", paths shown under the root.
QStringList TestXcodeDiscovery::describe(const QList<XcodeInstallation> &installations)
{
    QStringList lines;
    for (const XcodeInstallation &installation : installations) {
        // The display name already carries the version. An installation with no version and no
        // build therefore prints as "Xcode ()", as in the cancelled test.
        lines << QStringLiteral("%1 (%2)%3")
                         .arg(installation.displayName(),
                              installation.buildVersion,
                              installation.isCurrent ? " current" : "");
    }
    return lines;
}

void TestXcodeDiscovery::init()
{
    // Each test gets a new root, so apps, links and answers made by one test never reach the next.
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    // This folder is made so that the folder the service scans exists, even in tests that put
    // nothing in it.
    QVERIFY(QDir().mkpath(userFolder()));
    // The guard is armed only once the root is ready, so verify in cleanup reports only what the
    // test body itself left behind.
    m_guard.arm();
}

void TestXcodeDiscovery::cleanup()
{
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestXcodeDiscovery::currentInstallationComesFirst()
{
    // Without the selection "Xcode-beta 26.0" would lead: it is the greater name.
    QVERIFY(m_root->makeXcode(m_root->pathOf("/Applications/Xcode-beta.app"), "26.0", "17A5285i"));
    const auto installations = discover();
    QCOMPARE(describe(installations),
             QStringList({"Xcode 16.4 (16F6) current", "Xcode-beta 26.0 (17A5285i)"}));
    // The current entry takes its app path and developer directory from the root's selected Xcode.
    const XcodeInstallation &current = installations.first();
    QCOMPARE(current.appPath, m_root->xcodeAppPath());
    QCOMPARE(current.developerDirectory, m_root->developerDirectory());
    QCOMPARE(installations.last().appPath, m_root->pathOf("/Applications/Xcode-beta.app"));
}

void TestXcodeDiscovery::sameNameInBothFoldersOrdersByVersion()
{
    QVERIFY(m_root->makeXcode(userFolder() + "/Xcode.app", "9.4", "9F1027a"));
    // With the Command Line Tools selected, no Xcode is current. The two apps both named "Xcode"
    // then fall back to version order: 16.4 comes before 9.4, even though 9.4 sits in the user's
    // folder.
    QVERIFY(m_root->selectDeveloperDirectory("/Library/Developer/CommandLineTools"));
    QCOMPARE(describe(discover()), QStringList({"Xcode 16.4 (16F6)", "Xcode 9.4 (9F1027a)"}));

    // The current one leads even with the smallest name.
    QVERIFY(m_root->selectDeveloperDirectory(
            "/Users/me/Applications/Xcode.app/Contents/Developer"));
    QCOMPARE(describe(discover()),
             QStringList({"Xcode 9.4 (9F1027a) current", "Xcode 16.4 (16F6)"}));
}

void TestXcodeDiscovery::nothingButCommandLineToolsFindsNothing()
{
    // With the only Xcode removed and the Command Line Tools selected, neither the folder scan nor
    // the selection gives an installation.
    QVERIFY(QDir(m_root->xcodeAppPath()).removeRecursively());
    QVERIFY(m_root->selectDeveloperDirectory("/Library/Developer/CommandLineTools"));
    QVERIFY(discover().isEmpty());
}

void TestXcodeDiscovery::selectedXcodeOutsideTheFoldersIsFound()
{
    // This app lies outside both scanned folders. It is still listed, and it leads because it is
    // selected. Its display name is its bundle name followed by its version, even though the name
    // already contains the version.
    QVERIFY(m_root->makeXcode(
            m_root->pathOf("/Volumes/External/Xcode_15.4.app"), "15.4", "15F31d"));
    QVERIFY(m_root->selectDeveloperDirectory(
            "/Volumes/External/Xcode_15.4.app/Contents/Developer"));
    const auto installations = discover();
    QCOMPARE(describe(installations),
             QStringList({"Xcode_15.4 15.4 (15F31d) current", "Xcode 16.4 (16F6)"}));
    QCOMPARE(installations.first().appPath, m_root->pathOf("/Volumes/External/Xcode_15.4.app"));
}

void TestXcodeDiscovery::linkToAnXcodeIsOneInstallation()
{
    // The link and its target are the same app, so they give one entry, reported under the
    // target's path.
    QVERIFY(QFile::link(m_root->xcodeAppPath(), m_root->pathOf("/Applications/Xcode-link.app")));
    const auto installations = discover();
    QCOMPARE(installations.size(), 1);
    QCOMPARE(installations.first().appPath, m_root->xcodeAppPath());
}

void TestXcodeDiscovery::applicationWithoutXcodebuildIsLeftOut()
{
    // XcodeHelper has a Developer/usr/bin folder but no xcodebuild in it, and "Xcode Cleaner" has
    // no Developer folder at all. Both are left out.
    QVERIFY(QDir().mkpath(
            m_root->pathOf("/Applications/XcodeHelper.app/Contents/Developer/usr/bin")));
    QVERIFY(QDir().mkpath(userFolder() + "/Xcode Cleaner.app/Contents/MacOS"));
    QCOMPARE(describe(discover()), QStringList({"Xcode 16.4 (16F6) current"}));
}

void TestXcodeDiscovery::selectionThroughALinkMarksNothingCurrent()
{
    QVERIFY(QDir().mkpath(m_root->pathOf("/opt")));
    // Here the selection reaches the app only through a link. The app is still listed under its
    // real path, but the selection does not match it, so no entry is marked current.
    QVERIFY(QFile::link(m_root->xcodeAppPath(), m_root->pathOf("/opt/selected.app")));
    QVERIFY(m_root->selectDeveloperDirectory("/opt/selected.app/Contents/Developer"));
    const auto installations = discover();
    QCOMPARE(describe(installations), QStringList({"Xcode 16.4 (16F6)"}));
    QCOMPARE(installations.first().appPath, m_root->xcodeAppPath());
}

void TestXcodeDiscovery::selectionWithATrailingSlashMarksNothingCurrent()
{
    QVERIFY(QDir(m_root->xcodeAppPath()).removeRecursively());
    QVERIFY(m_root->makeXcode(m_root->pathOf("/Volumes/External/Xcode.app"), "16.4", "16F6"));
    // The external app is listed through the selection alone, since /Applications no longer holds
    // an Xcode. The trailing slash still keeps it from being marked current.
    QVERIFY(m_root->selectDeveloperDirectory("/Volumes/External/Xcode.app/Contents/Developer/"));
    QCOMPARE(describe(discover()), QStringList({"Xcode 16.4 (16F6)"}));
}

void TestXcodeDiscovery::versionOutput_data()
{
    QTest::addColumn<QJsonObject>("knobs");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");

    // The version comes from the "Xcode" line and the build from the "Build version" line. Empty
    // lines, "\r\n" ones included, are skipped; spaces inside a line are kept. A non-zero exit or
    // empty output leaves both strings empty.
    QTest::newRow("two lines") << QJsonObject{{"standardOutput",
                                               "Xcode 16.4\nBuild version 16F6\n"}}
                               << "16.4"
                               << "16F6";
    QTest::newRow("one line") << QJsonObject{{"standardOutput", "Xcode 16.4\n"}} << "16.4"
                              << "";
    QTest::newRow("empty lines in front")
            << QJsonObject{{"standardOutput", "\n\r\nXcode 16.4\n\nBuild version 16F6"}} << "16.4"
            << "16F6";
    QTest::newRow("nothing else is trimmed")
            << QJsonObject{{"standardOutput", " Xcode 26.0 beta \n"}} << " 26.0 beta "
            << "";
    QTest::newRow("xcodebuild fails")
            << QJsonObject{{"standardOutput", "Xcode 16.4\n"}, {"exitStatus", 1}} << ""
            << "";
    QTest::newRow("no output") << QJsonObject{{"standardOutput", ""}} << ""
                               << "";
}

void TestXcodeDiscovery::versionOutput()
{
    QFETCH(QJsonObject, knobs);
    QFETCH(QString, version);
    QFETCH(QString, build);
    QVERIFY(m_root->setAnswer("xcodebuild -version", knobs));
    const auto installations = discover();
    QCOMPARE(installations.size(), 1); // kept whatever the version query said
    QCOMPARE(installations.first().version, version);
    QCOMPARE(installations.first().buildVersion, build);
    // Only the version answer changes in these rows, so the selected Xcode is still marked
    // current.
    QVERIFY(installations.first().isCurrent);
}

void TestXcodeDiscovery::failingXcodeSelectMarksNothingCurrent()
{
    // The output is a valid developer directory, but exit status 2 makes it ignored, so no entry
    // is marked current.
    QVERIFY(m_root->setAnswer(
            "xcode-select -p",
            {{"standardOutput", m_root->developerDirectory()}, {"exitStatus", 2}}));
    QCOMPARE(describe(discover()), QStringList({"Xcode 16.4 (16F6)"}));

    // currentDeveloperDirectory is asked directly here, to show that the same failing answer gives
    // no directory at all.
    const XcodeDiscoveryService service(m_root->systemPaths(), userFolder());
    QS_AWAIT(current, service.currentDeveloperDirectory());
    QCOMPARE(current, std::nullopt);
}

void TestXcodeDiscovery::cancelledDiscoveryStillListsWithoutVersions()
{
    std::stop_source source;
    // The stop is requested before discovery starts. Apps are still found in the folders, but no
    // version is read and none is marked current, which gives "Xcode ()".
    source.request_stop();
    const auto installations = discover(source.get_token());
    QCOMPARE(describe(installations), QStringList({"Xcode ()"}));
}

void TestXcodeDiscovery::applicationURLForDeveloperDirectory_data()
{
    // applicationURL drops a trailing slash and dot segments, then takes the app above
    // "Contents/Developer". A path without that exact, case-matched ending, such as the Command
    // Line Tools, gives no URL.
    QTest::addColumn<QString>("developerDirectory");
    QTest::addColumn<QString>("application");
    QTest::newRow("an Xcode") << "/Applications/Xcode.app/Contents/Developer"
                              << "/Applications/Xcode.app";
    QTest::newRow("trailing slash") << "/Applications/Xcode.app/Contents/Developer/"
                                    << "/Applications/Xcode.app";
    QTest::newRow("dot segments") << "/Applications/Old/../Xcode.app/./Contents/Developer"
                                  << "/Applications/Xcode.app";
    QTest::newRow("command line tools") << "/Library/Developer/CommandLineTools"
                                        << "";
    QTest::newRow("case matters") << "/Applications/Xcode.app/contents/Developer"
                                  << "";
}

void TestXcodeDiscovery::applicationURLForDeveloperDirectory()
{
    QFETCH(QString, developerDirectory);
    QFETCH(QString, application);
    const std::optional<QUrl> url = XcodeDiscoveryService::applicationURL(developerDirectory);
    // A missing URL is compared as an empty string, which matches the empty application column.
    QCOMPARE(url ? url->toLocalFile() : QString(), application);
}

QS_REGISTER_TEST(TestXcodeDiscovery);
#include "tst_XcodeDiscovery.moc"

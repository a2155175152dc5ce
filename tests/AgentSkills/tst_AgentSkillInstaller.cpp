/*
 * Checks the installer that copies the bundled skill folder to one destination and removes it
 * again. Before changing the disk, the installer checks the requested path against the destination
 * it was built for. It also checks that the bundled copy is complete and that whatever already
 * sits at the destination is allowed by the replacement mode. A refusal leaves the file system as
 * it was. init gives each test a fresh temporary folder holding a complete managed bundled skill,
 * and the helpers build an installer bound to the path being installed. Listing refuses links and
 * special files, and removal deletes links without following them.
 */
#include "Services/AgentSkillInstaller.h"
#include "SkillFolders.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

#include <unistd.h>

using SkillFolders::makeLink;
using SkillFolders::makeManagedSkill;
using SkillFolders::namesIn;
using SkillFolders::readFile;
using SkillFolders::writeFile;

// Each slot works inside its own temporary folder. A slot ending in _data supplies the rows for
// the slot of the same name.
class TestAgentSkillInstaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void managedFolderTest_data();
    void managedFolderTest();
    void fileListing();
    void listingRefusesLinksAndSpecialFiles_data();
    void listingRefusesLinksAndSpecialFiles();
    void danglingLinkExists();
    void installCreatesTheParentChain();
    void installWithoutReplacementRefusesAnyItem();
    void managedOnlyReplacesOnlyManagedFolders_data();
    void managedOnlyReplacesOnlyManagedFolders();
    void userFilesNeedConfirmationToBeReplaced();
    void confirmedReplacesALinkButNotItsTarget();
    void incompleteBundledSkillInstallsNothing_data();
    void incompleteBundledSkillInstallsNothing();
    void otherDestinationsAreRefusedUntouched();
    void platformFailuresArePassedOn();
    void uninstall();
    void uninstallAsksBeforeDeletingUserFiles();
    void uninstallRemovesLinksWithoutFollowingThem();

private:
    // Absolute path of a relative name inside this test's temporary folder.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    // The installer is bound to one allowed destination, and install or uninstall calls for any
    // other path are refused.
    static AgentSkillInstaller installerFor(const QString &destination)
    {
        return AgentSkillInstaller(QUrl::fromLocalFile(destination));
    }
    // Installs the bundled skill with an installer allowed to write exactly at destination.
    std::expected<void, AgentSkillInstallerError> install(const QString &destination,
                                                          AgentSkillReplacementMode mode) const
    {
        return installerFor(destination)
                .install(QUrl::fromLocalFile(m_bundled), QUrl::fromLocalFile(destination), mode);
    }
    void verifyInstalledCopy(const QString &destination) const;

    // Replaced in init before every test, so no test sees files left by another.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the bundled skill used as the copy source by install.
    QString m_bundled;
};

// The bundled skill lives under App/Resources and is made with version "2". A destination made
// with "1" therefore differs in SKILL.md, which tells a fresh copy from an outdated one.
void TestAgentSkillInstaller::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_bundled = path(QStringLiteral("App/Resources/quillstem-cli"));
    QVERIFY(makeManagedSkill(m_bundled, "2"));
}

// A good install is a real folder, not a link, holding a complete managed skill. Its relative file
// list and the bytes of every file must equal the bundled copy.
void TestAgentSkillInstaller::verifyInstalledCopy(const QString &destination) const
{
    QVERIFY(!QFileInfo(destination).isSymLink());
    QVERIFY(AgentSkillInstaller::isCompleteManagedSkill(destination));
    const auto files = AgentSkillInstaller::skillFilePaths(destination);
    QVERIFY(files.has_value());
    QCOMPARE(files, AgentSkillInstaller::skillFilePaths(m_bundled));
    for (const QString &file : *files)
        QCOMPARE(readFile(destination + QLatin1Char('/') + file),
                 readFile(m_bundled + QLatin1Char('/') + file));
    // Nothing staged or backed up stays beside it.
    QCOMPARE(namesIn(QFileInfo(destination).path()).filter(QStringLiteral(".quillstem-cli-")),
             QStringList());
}

// The marker is recognized only as a regular file with exactly the expected bytes. Each row
// changes one thing: the line endings, the last line feed, a leading byte-order mark, an extra
// blank line, or a dropped first line. Other rows put something other than a plain file at the
// marker, or something other than a real folder at the folder.
void TestAgentSkillInstaller::managedFolderTest_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("managed");
    QTest::newRow("exact marker") << "exact" << true;
    // The other managed files may be missing here; the managed test looks at the marker alone.
    QTest::newRow("marker only, no other files") << "marker only" << true;
    QTest::newRow("carriage returns") << "crlf" << false;
    QTest::newRow("no final line feed") << "no final lf" << false;
    QTest::newRow("byte-order mark") << "bom" << false;
    QTest::newRow("trailing blank line") << "blank line" << false;
    QTest::newRow("second line alone") << "second line" << false;
    QTest::newRow("no marker") << "no marker" << false;
    QTest::newRow("marker is a folder") << "marker folder" << false;
    QTest::newRow("marker is a link to a good marker") << "marker link" << false;
    QTest::newRow("marker is a pipe") << "marker pipe" << false;
    QTest::newRow("folder is a link to a managed folder") << "folder link" << false;
    QTest::newRow("a file, not a folder") << "file" << false;
    QTest::newRow("nothing") << "nothing" << false;
}

void TestAgentSkillInstaller::managedFolderTest()
{
    QFETCH(QString, layout);
    QFETCH(bool, managed);
    const QString folder = path(QStringLiteral("skills/quillstem-cli"));
    const QString marker = folder + QStringLiteral("/.quillstem-managed-skill");
    // markerContents gives the expected marker bytes, and each layout below alters or relocates
    // them.
    const QByteArray good = AgentSkillInstallation::markerContents();
    if (layout == QLatin1String("exact")) {
        QVERIFY(makeManagedSkill(folder));
    } else if (layout == QLatin1String("marker only")) {
        QVERIFY(writeFile(marker, good));
    } else if (layout == QLatin1String("crlf")) {
        QVERIFY(writeFile(marker, QByteArray(good).replace("\n", "\r\n")));
    } else if (layout == QLatin1String("no final lf")) {
        // chopped(1) drops the last byte, the final line feed.
        QVERIFY(writeFile(marker, good.chopped(1)));
    } else if (layout == QLatin1String("bom")) {
        QVERIFY(writeFile(marker, "\xEF\xBB\xBF" + good));
    } else if (layout == QLatin1String("blank line")) {
        // The good bytes already end in a line feed, so one more adds an empty last line.
        QVERIFY(writeFile(marker, good + "\n"));
    } else if (layout == QLatin1String("second line")) {
        QVERIFY(writeFile(marker, "managed-format: 1\n"));
    } else if (layout == QLatin1String("no marker")) {
        QVERIFY(writeFile(folder + QStringLiteral("/SKILL.md"), "# Skill"));
    } else if (layout == QLatin1String("marker folder")) {
        QVERIFY(QDir().mkpath(marker));
    } else if (layout == QLatin1String("marker link")) {
        QVERIFY(writeFile(path(QStringLiteral("good-marker")), good));
        QVERIFY(QDir().mkpath(folder));
        // The marker is a symbolic link to a file with the right bytes; the test refuses it, so
        // the link is not followed.
        QVERIFY(makeLink(path(QStringLiteral("good-marker")), marker));
    } else if (layout == QLatin1String("marker pipe")) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(SkillFolders::makePipe(marker));
    } else if (layout == QLatin1String("folder link")) {
        QVERIFY(makeManagedSkill(path(QStringLiteral("real/quillstem-cli"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("skills"))));
        // The skill folder itself is a link to a managed folder, and that is refused too.
        QVERIFY(makeLink(path(QStringLiteral("real/quillstem-cli")), folder));
    } else if (layout == QLatin1String("file")) {
        // A plain file at the folder path, even one holding the marker bytes, is not a managed
        // folder.
        QVERIFY(writeFile(folder, good));
    }
    QCOMPARE(AgentSkillInstaller::isManagedSkill(folder), managed);
}

// skillFilePaths lists regular files only, as paths relative to the folder, in sorted order with
// the leading-dot marker first.
void TestAgentSkillInstaller::fileListing()
{
    const QString folder = path(QStringLiteral("listing"));
    QVERIFY(makeManagedSkill(folder));
    const QStringList expected{QStringLiteral(".quillstem-managed-skill"),
                               QStringLiteral("SKILL.md"),
                               QStringLiteral("agents/openai.yaml"),
                               QStringLiteral("references/commands.md")};
    QCOMPARE(AgentSkillInstaller::skillFilePaths(folder), expected);

    // An empty folder leaves no trace; hidden files count.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/empty/deeper")));
    QCOMPARE(AgentSkillInstaller::skillFilePaths(folder), expected);
    QVERIFY(writeFile(folder + QStringLiteral("/references/.notes"), "mine"));
    QCOMPARE(AgentSkillInstaller::skillFilePaths(folder),
             (QStringList{QStringLiteral(".quillstem-managed-skill"),
                          QStringLiteral("SKILL.md"),
                          QStringLiteral("agents/openai.yaml"),
                          QStringLiteral("references/.notes"),
                          QStringLiteral("references/commands.md")}));
    // userAddedItems is the listing minus the managed files, here just the hidden notes file.
    QCOMPARE(AgentSkillInstaller::userAddedItems(folder).value_or(QStringList()),
             QStringList{QStringLiteral("references/.notes")});
    // A folder that does not exist gives std::nullopt, not an empty list.
    QCOMPARE(AgentSkillInstaller::skillFilePaths(path(QStringLiteral("missing"))), std::nullopt);
}

// Any symbolic link inside the folder, whether it points to a file or a folder or dangles, makes
// the whole listing fail. So does a pipe inside, or a link as the folder itself. In each case the
// folder is also not a complete managed skill.
void TestAgentSkillInstaller::listingRefusesLinksAndSpecialFiles_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("link to a file inside") << "file link";
    QTest::newRow("link to a folder inside") << "folder link";
    QTest::newRow("dangling link inside") << "dangling";
    QTest::newRow("pipe inside") << "pipe";
    QTest::newRow("the root is a link") << "root link";
}

void TestAgentSkillInstaller::listingRefusesLinksAndSpecialFiles()
{
    QFETCH(QString, layout);
    QString folder = path(QStringLiteral("odd"));
    QVERIFY(makeManagedSkill(folder));
    QVERIFY(writeFile(path(QStringLiteral("outside.txt")), "outside"));
    if (layout == QLatin1String("file link"))
        QVERIFY(makeLink(path(QStringLiteral("outside.txt")),
                         folder + QStringLiteral("/agents/extra.yaml")));
    else if (layout == QLatin1String("folder link"))
        QVERIFY(makeLink(path(QStringLiteral("App")), folder + QStringLiteral("/references/app")));
    else if (layout == QLatin1String("dangling"))
        QVERIFY(makeLink(path(QStringLiteral("nowhere")), folder + QStringLiteral("/gone")));
    else if (layout == QLatin1String("pipe"))
        QVERIFY(SkillFolders::makePipe(folder + QStringLiteral("/fifo")));
    else if (layout == QLatin1String("root link")) {
        // The real folder stays complete; only the path used to reach it goes through a link.
        QVERIFY(makeLink(folder, path(QStringLiteral("linked"))));
        folder = path(QStringLiteral("linked"));
    }
    QCOMPARE(AgentSkillInstaller::skillFilePaths(folder), std::nullopt);
    QVERIFY(!AgentSkillInstaller::isCompleteManagedSkill(folder));
}

// itemExists looks at the entry itself, so a link whose target is missing still exists while the
// missing target does not. A real folder is not reported as a symbolic link.
void TestAgentSkillInstaller::danglingLinkExists()
{
    const QString link = path(QStringLiteral("dangling"));
    QVERIFY(makeLink(path(QStringLiteral("nowhere")), link));
    QVERIFY(AgentSkillInstaller::itemExists(link));
    QVERIFY(AgentSkillInstaller::isSymbolicLink(link));
    QVERIFY(!AgentSkillInstaller::itemExists(path(QStringLiteral("nowhere"))));
    QVERIFY(!AgentSkillInstaller::isSymbolicLink(m_bundled));
}

// install creates every missing parent, here home/.claude/skills. It then accepts a second install
// through a trailing slash on the bundled path, and a '.' component plus trailing slash on the
// destination, as the allowed destination. Under managedOnly that second install replaces the
// first copy.
void TestAgentSkillInstaller::installCreatesTheParentChain()
{
    const QString destination = path(QStringLiteral("home/.claude/skills/quillstem-cli"));
    QVERIFY_EXPECTED(install(destination, AgentSkillReplacementMode::none));
    verifyInstalledCopy(destination);
    // A standardized spelling of the allowed destination is the same destination.
    QVERIFY_EXPECTED(installerFor(destination)
                             .install(QUrl::fromLocalFile(m_bundled + QStringLiteral("/")),
                                      QUrl::fromLocalFile(path(QStringLiteral(
                                              "home/.claude/./skills/quillstem-cli/"))),
                                      AgentSkillReplacementMode::managedOnly));
    verifyInstalledCopy(destination);
}

// With mode none, any existing item refuses the install, even an empty folder, and the item stays
// in place.
void TestAgentSkillInstaller::installWithoutReplacementRefusesAnyItem()
{
    const QString destination = path(QStringLiteral("skills/quillstem-cli"));
    QVERIFY(QDir().mkpath(destination));
    const auto result = install(destination, AgentSkillReplacementMode::none);
    QVERIFY(!result);
    QCOMPARE(result.error().description(),
             QStringLiteral("Another agent skill already exists at the installation path."));
    QVERIFY(QFileInfo(destination).isDir());
    QCOMPARE(namesIn(path(QStringLiteral("skills"))), QStringList{QStringLiteral("quillstem-cli")});

    // An identical managed copy is something too.
    QVERIFY(QDir(destination).removeRecursively());
    // Once the folder is gone a fresh install succeeds, and a second one with none then fails with
    // destinationExists.
    QVERIFY_EXPECTED(install(destination, AgentSkillReplacementMode::none));
    QCOMPARE(install(destination, AgentSkillReplacementMode::none).error(),
             AgentSkillInstallerError::destinationExists());
}

// managedOnly replaces only a folder that passes the managed test and holds no user files; an
// empty extra folder does not count as one. Unmarked folders, a marker missing its first line,
// plain files and dangling links are all refused with destinationExists.
void TestAgentSkillInstaller::managedOnlyReplacesOnlyManagedFolders_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("outdated managed copy") << "outdated" << true;
    QTest::newRow("managed copy with an empty extra folder") << "empty folder" << true;
    QTest::newRow("folder without a marker") << "unmarked" << false;
    QTest::newRow("marker without its first line") << "second line" << false;
    QTest::newRow("a plain file") << "file" << false;
    QTest::newRow("dangling link") << "dangling" << false;
}

void TestAgentSkillInstaller::managedOnlyReplacesOnlyManagedFolders()
{
    QFETCH(QString, layout);
    QFETCH(bool, replaced);
    const QString destination = path(QStringLiteral("skills/quillstem-cli"));
    if (layout == QLatin1String("outdated")) {
        QVERIFY(makeManagedSkill(destination, "1"));
    } else if (layout == QLatin1String("empty folder")) {
        QVERIFY(makeManagedSkill(destination, "1"));
        QVERIFY(QDir().mkpath(destination + QStringLiteral("/scratch")));
    } else if (layout == QLatin1String("unmarked")) {
        QVERIFY(writeFile(destination + QStringLiteral("/SKILL.md"), "someone else's"));
    } else if (layout == QLatin1String("second line")) {
        QVERIFY(writeFile(destination + QStringLiteral("/.quillstem-managed-skill"),
                          "managed-format: 1\n"));
    } else if (layout == QLatin1String("file")) {
        QVERIFY(writeFile(destination, "a file"));
    } else if (layout == QLatin1String("dangling")) {
        QVERIFY(QDir().mkpath(path(QStringLiteral("skills"))));
        QVERIFY(makeLink(path(QStringLiteral("nowhere")), destination));
    }
    // The parent's names are read before the attempt, so a refusal can be shown to leave no staged
    // or backup entry behind.
    const QStringList before = namesIn(path(QStringLiteral("skills")));
    const auto result = install(destination, AgentSkillReplacementMode::managedOnly);
    if (replaced) {
        QVERIFY_EXPECTED(result);
        verifyInstalledCopy(destination);
    } else {
        QVERIFY(!result);
        QCOMPARE(result.error(), AgentSkillInstallerError::destinationExists());
        QCOMPARE(namesIn(path(QStringLiteral("skills"))), before);
    }
}

void TestAgentSkillInstaller::userFilesNeedConfirmationToBeReplaced()
{
    const QString destination = path(QStringLiteral("skills/quillstem-cli"));
    QVERIFY(makeManagedSkill(destination, "1"));
    QVERIFY(writeFile(destination + QStringLiteral("/notes/.todo"), "mine"));
    QVERIFY(writeFile(destination + QStringLiteral("/extra.md"), "mine too"));

    const auto refused = install(destination, AgentSkillReplacementMode::managedOnly);
    QVERIFY(!refused);
    QCOMPARE(refused.error(),
             AgentSkillInstallerError::userFilesPresent(
                     {QStringLiteral("extra.md"), QStringLiteral("notes/.todo")}));
    QCOMPARE(refused.error().description(),
             QStringLiteral("The agent skill folder holds files Quillstem did not install "
                            "(extra.md, notes/.todo). "
                            "Confirm to delete them with the folder."));
    // SKILL.md still holds the version "1" content, so the refused install wrote nothing.
    QCOMPARE(readFile(destination + QStringLiteral("/SKILL.md")), QByteArray("# Skill 1\n"));
    QCOMPARE(readFile(destination + QStringLiteral("/notes/.todo")), QByteArray("mine"));
    QCOMPARE(namesIn(path(QStringLiteral("skills"))), QStringList{QStringLiteral("quillstem-cli")});

    QVERIFY_EXPECTED(install(destination, AgentSkillReplacementMode::confirmed));
    verifyInstalledCopy(destination);
    QVERIFY(!QFileInfo::exists(destination + QStringLiteral("/notes")));
}

// A link at the destination is not a managed folder, so managedOnly refuses. confirmed replaces
// the link with a real copy, while the folder it pointed to keeps its one file and content.
void TestAgentSkillInstaller::confirmedReplacesALinkButNotItsTarget()
{
    const QString target = path(QStringLiteral("theirs/quillstem-cli"));
    QVERIFY(writeFile(target + QStringLiteral("/SKILL.md"), "their skill"));
    const QString destination = path(QStringLiteral("skills/quillstem-cli"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("skills"))));
    QVERIFY(makeLink(target, destination));

    QCOMPARE(install(destination, AgentSkillReplacementMode::managedOnly).error(),
             AgentSkillInstallerError::destinationExists());
    QVERIFY_EXPECTED(install(destination, AgentSkillReplacementMode::confirmed));
    verifyInstalledCopy(destination);
    QCOMPARE(readFile(target + QStringLiteral("/SKILL.md")), QByteArray("their skill"));
    QCOMPARE(namesIn(target), QStringList{QStringLiteral("SKILL.md")});
}

// A bundled skill that is not valid is refused in every mode before the destination is touched.
// The rows make it invalid with a link or pipe inside, a missing managed file, no marker, or no
// folder at all.
void TestAgentSkillInstaller::incompleteBundledSkillInstallsNothing_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("link inside the bundled skill") << "link";
    QTest::newRow("pipe inside the bundled skill") << "pipe";
    QTest::newRow("a managed file missing") << "missing file";
    QTest::newRow("no marker") << "no marker";
    QTest::newRow("bundled skill missing") << "gone";
}

void TestAgentSkillInstaller::incompleteBundledSkillInstallsNothing()
{
    QFETCH(QString, layout);
    if (layout == QLatin1String("link"))
        QVERIFY(makeLink(m_bundled + QStringLiteral("/SKILL.md"),
                         m_bundled + QStringLiteral("/README.md")));
    else if (layout == QLatin1String("pipe"))
        QVERIFY(SkillFolders::makePipe(m_bundled + QStringLiteral("/fifo")));
    else if (layout == QLatin1String("missing file"))
        QVERIFY(QFile::remove(m_bundled + QStringLiteral("/references/commands.md")));
    else if (layout == QLatin1String("no marker"))
        QVERIFY(QFile::remove(m_bundled + QStringLiteral("/.quillstem-managed-skill")));
    else if (layout == QLatin1String("gone"))
        QVERIFY(QDir(m_bundled).removeRecursively());
    const QString destination = path(QStringLiteral("skills/quillstem-cli"));
    for (const AgentSkillReplacementMode mode : {AgentSkillReplacementMode::none,
                                                 AgentSkillReplacementMode::managedOnly,
                                                 AgentSkillReplacementMode::confirmed}) {
        const auto result = install(destination, mode);
        QVERIFY(!result);
        QCOMPARE(result.error().description(),
                 QStringLiteral(
                         "This Quillstem build does not contain a valid bundled agent skill."));
    }
    // The destination's parent was never made, so the bundled check runs before any folder is
    // created.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("skills"))));
}

// An installer bound to one destination refuses installs and uninstalls at any other path, even
// with confirmation. It creates nothing there and removes nothing. Installing the bundled folder
// onto itself is refused as an invalid bundled skill and leaves the bundled folder whole.
void TestAgentSkillInstaller::otherDestinationsAreRefusedUntouched()
{
    const QString allowed = path(QStringLiteral("skills/quillstem-cli"));
    const QString other = path(QStringLiteral("elsewhere/quillstem-cli"));
    const AgentSkillInstaller installer = installerFor(allowed);
    const QString expected = QStringLiteral(
            "Quillstem only installs its agent skill at the destination selected in Settings.");
    const auto installed = installer.install(QUrl::fromLocalFile(m_bundled),
                                             QUrl::fromLocalFile(other),
                                             AgentSkillReplacementMode::confirmed);
    QVERIFY(!installed);
    QCOMPARE(installed.error().description(), expected);
    // The refused install did not even create the other path's parent folder.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("elsewhere"))));

    QVERIFY(makeManagedSkill(other));
    const auto uninstalled = installer.uninstall(QUrl::fromLocalFile(other), true);
    QVERIFY(!uninstalled);
    QCOMPARE(uninstalled.error().description(), expected);
    QVERIFY(AgentSkillInstaller::isManagedSkill(other));

    // Installing the bundled skill onto itself is refused.
    const auto onto = installerFor(m_bundled).install(QUrl::fromLocalFile(m_bundled),
                                                      QUrl::fromLocalFile(m_bundled),
                                                      AgentSkillReplacementMode::confirmed);
    QCOMPARE(onto.error(), AgentSkillInstallerError::invalidBundledSkill());
    QVERIFY(AgentSkillInstaller::isCompleteManagedSkill(m_bundled));
}

// A platform error keeps kind fileSystem. Its description names the folder that could not be made,
// here the blocking file rather than the full destination, followed by the system's error text.
void TestAgentSkillInstaller::platformFailuresArePassedOn()
{
    // A file sits where the parent chain needs a folder.
    QVERIFY(writeFile(path(QStringLiteral("blocked")), "a file"));
    const QString destination = path(QStringLiteral("blocked/skills/quillstem-cli"));
    const auto result = install(destination, AgentSkillReplacementMode::none);
    QVERIFY(!result);
    QCOMPARE(result.error().kind, AgentSkillInstallerError::Kind::fileSystem);
    QCOMPARE(result.error().description(),
             QStringLiteral("Could not create the folder %1: Not a directory.")
                     .arg(path(QStringLiteral("blocked"))));
}

// Uninstalling where nothing exists succeeds and creates nothing. A folder whose marker lacks its
// final line feed is refused even with confirmation and left in place. A real install is removed,
// while its parent folder stays.
void TestAgentSkillInstaller::uninstall()
{
    const QString destination = path(QStringLiteral("skills/quillstem-cli"));
    const AgentSkillInstaller installer = installerFor(destination);
    QVERIFY_EXPECTED(installer.uninstall(QUrl::fromLocalFile(destination)));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("skills"))));

    QVERIFY(writeFile(destination + QStringLiteral("/.quillstem-managed-skill"),
                      AgentSkillInstallation::markerContents().chopped(1)));
    const auto refused = installer.uninstall(QUrl::fromLocalFile(destination), true);
    QVERIFY(!refused);
    QCOMPARE(refused.error().description(),
             QStringLiteral("Quillstem will not uninstall an agent skill it does not recognize."));
    QVERIFY(QFileInfo::exists(destination + QStringLiteral("/.quillstem-managed-skill")));

    QVERIFY(QDir(destination).removeRecursively());
    QVERIFY_EXPECTED(install(destination, AgentSkillReplacementMode::none));
    QVERIFY_EXPECTED(installer.uninstall(QUrl::fromLocalFile(destination)));
    QVERIFY(!AgentSkillInstaller::itemExists(destination));
    QVERIFY(QFileInfo(path(QStringLiteral("skills"))).isDir());
}

// Without confirmation, uninstall refuses while user files exist and names them. Passing true
// removes the folder along with those files.
void TestAgentSkillInstaller::uninstallAsksBeforeDeletingUserFiles()
{
    const QString destination = path(QStringLiteral("skills/quillstem-cli"));
    QVERIFY(makeManagedSkill(destination));
    QVERIFY(writeFile(destination + QStringLiteral("/my-notes.md"), "mine"));
    const AgentSkillInstaller installer = installerFor(destination);
    QCOMPARE(installer.uninstall(QUrl::fromLocalFile(destination)).error(),
             AgentSkillInstallerError::userFilesPresent({QStringLiteral("my-notes.md")}));
    QCOMPARE(readFile(destination + QStringLiteral("/my-notes.md")), QByteArray("mine"));
    QVERIFY_EXPECTED(installer.uninstall(QUrl::fromLocalFile(destination), true));
    QVERIFY(!AgentSkillInstaller::itemExists(destination));
}

// A link inside the skill counts as a user item. The confirmed uninstall deletes the link itself,
// and the folder it pointed to keeps its file.
void TestAgentSkillInstaller::uninstallRemovesLinksWithoutFollowingThem()
{
    const QString destination = path(QStringLiteral("skills/quillstem-cli"));
    QVERIFY(makeManagedSkill(destination));
    QVERIFY(writeFile(path(QStringLiteral("precious/keep.txt")), "keep"));
    QVERIFY(makeLink(path(QStringLiteral("precious")),
                     destination + QStringLiteral("/references/linked")));
    const AgentSkillInstaller installer = installerFor(destination);
    QCOMPARE(installer.uninstall(QUrl::fromLocalFile(destination)).error(),
             AgentSkillInstallerError::userFilesPresent({QStringLiteral("references/linked")}));
    QVERIFY_EXPECTED(installer.uninstall(QUrl::fromLocalFile(destination), true));
    QVERIFY(!AgentSkillInstaller::itemExists(destination));
    QCOMPARE(readFile(path(QStringLiteral("precious/keep.txt"))), QByteArray("keep"));
}

// Registers the class with the shared test runner and pulls in its generated meta-object code.
QS_REGISTER_TEST(TestAgentSkillInstaller);
#include "tst_AgentSkillInstaller.moc"

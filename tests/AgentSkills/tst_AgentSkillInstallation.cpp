/*
 * Checks the value-level rules of an agent skill installation: path standardization, the raw
 * strings of each target, which destination paths count as valid, how each target's destination
 * URL is built, how the bundled skill folder is found, and that the skill folder in the source
 * tree matches the managed file set. Each slot builds its own inputs, so the slots share no state
 * and can run in any order. Each *_data slot feeds rows through QFETCH to the slot of the same
 * name.
 */
#include "Models/AgentSkillInstallation.h"
#include "Models/StandardizedPath.h"
#include "Services/AgentSkillInstaller.h"
#include "SkillFolders.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name without the suffix.
class TestAgentSkillInstallation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standardizedPath_data();
    void standardizedPath();
    void targetsRoundTripTheirRawValues();
    void destinationPathValidity_data();
    void destinationPathValidity();
    void destinationURLOfEachTarget();
    void otherTargetNeedsAFileURL();
    void bundledSkillLookupWantsARealFolder();
    void repositorySkillIsACompleteManagedSkill();
};

// Each row pairs an input with its expected standardized form. '.' and empty components drop, '..'
// removes the component before it, and a trailing slash goes unless the path is the root itself. A
// relative path gets no leading slash, so 'a/../b/' becomes 'b'.
void TestAgentSkillInstallation::standardizedPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("standardized");
    QTest::newRow("already standard") << "/a/b/quillstem-cli"
                                      << "/a/b/quillstem-cli";
    QTest::newRow("trailing slash") << "/a/b/"
                                    << "/a/b";
    QTest::newRow("dot and doubled slash") << "/a/./b//c"
                                           << "/a/b/c";
    QTest::newRow("parent component") << "/a/b/../c"
                                      << "/a/c";
    // Going above the root is clamped, so '/../a' loses its '..' rather than failing or keeping
    // it.
    QTest::newRow("parent of the root") << "/../a"
                                        << "/a";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("relative stays relative") << "a/../b/"
                                             << "b";
}

void TestAgentSkillInstallation::standardizedPath()
{
    QFETCH(QString, path);
    QFETCH(QString, standardized);
    QCOMPARE(StandardizedPath::of(path), standardized);
}

// Raw values are all lower case. The loop checks that every target from
// allAgentSkillInstallationTargets converts back to itself. The last three checks show matching is
// exact: another letter case, a leading space or an unknown name gives no target.
void TestAgentSkillInstallation::targetsRoundTripTheirRawValues()
{
    QCOMPARE(rawValue(AgentSkillInstallationTarget::chatGPT), QStringLiteral("chatgpt"));
    QCOMPARE(rawValue(AgentSkillInstallationTarget::claude), QStringLiteral("claude"));
    QCOMPARE(rawValue(AgentSkillInstallationTarget::other), QStringLiteral("other"));
    for (const AgentSkillInstallationTarget target : allAgentSkillInstallationTargets())
        QCOMPARE(agentSkillInstallationTargetFromRawValue(rawValue(target)), target);
    QCOMPARE(agentSkillInstallationTargetFromRawValue(QStringLiteral("chatGPT")), std::nullopt);
    QCOMPARE(agentSkillInstallationTargetFromRawValue(QStringLiteral(" claude")), std::nullopt);
    QCOMPARE(agentSkillInstallationTargetFromRawValue(QStringLiteral("codex")), std::nullopt);
}

// A valid destination is an absolute path already in standardized form whose last component is
// exactly quillstem-cli. Rows are refused for any spelling that would standardize differently, for
// '~' (it is not expanded), for relative paths, for another letter case in the last component, for
// the parent folder alone, and for the empty string.
void TestAgentSkillInstallation::destinationPathValidity_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::newRow("any absolute folder") << "/Users/me/skills/quillstem-cli" << true;
    QTest::newRow("directly under the root") << "/quillstem-cli" << true;
    QTest::newRow("hidden parents") << "/home/me/.claude/skills/quillstem-cli" << true;
    QTest::newRow("trailing slash") << "/home/me/skills/quillstem-cli/" << false;
    QTest::newRow("parent component") << "/home/me/../me/quillstem-cli" << false;
    QTest::newRow("dot component") << "/home/./me/quillstem-cli" << false;
    QTest::newRow("doubled slash") << "/home//me/quillstem-cli" << false;
    QTest::newRow("tilde") << "~/skills/quillstem-cli" << false;
    QTest::newRow("relative") << "skills/quillstem-cli" << false;
    QTest::newRow("other letter case") << "/home/me/skills/Quillstem-CLI" << false;
    QTest::newRow("the parent, not the skill") << "/home/me/skills" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAgentSkillInstallation::destinationPathValidity()
{
    QFETCH(QString, path);
    QFETCH(bool, valid);
    // The target is other for every row, so these rows check the path rule for that target only.
    const AgentSkillInstallation installation{
            QUuid::createUuid(), AgentSkillInstallationTarget::other, path};
    QCOMPARE(installation.hasValidDestinationPath(), valid);
}

// The chatGPT and claude destinations are fixed under the home folder, at .agents/skills and
// .claude/skills, each followed by the skill folder name.
void TestAgentSkillInstallation::destinationURLOfEachTarget()
{
    // The home URL ends in a slash here, and the expected results show no doubled slash between it
    // and the fixed subfolders.
    const QUrl home = QUrl::fromLocalFile(QStringLiteral("/home/me/"));
    QCOMPARE(AgentSkillInstallation::destinationURL(
                     home, std::nullopt, AgentSkillInstallationTarget::chatGPT),
             QUrl::fromLocalFile(QStringLiteral("/home/me/.agents/skills/quillstem-cli")));
    QCOMPARE(AgentSkillInstallation::destinationURL(
                     home, std::nullopt, AgentSkillInstallationTarget::claude),
             QUrl::fromLocalFile(QStringLiteral("/home/me/.claude/skills/quillstem-cli")));
    // The parent is ignored for the two agents with a fixed place.
    QCOMPARE(AgentSkillInstallation::destinationURL(
                     home,
                     QUrl::fromLocalFile(QStringLiteral("/elsewhere")),
                     AgentSkillInstallationTarget::claude),
             QUrl::fromLocalFile(QStringLiteral("/home/me/.claude/skills/quillstem-cli")));
    // A chosen folder ending in a slash gives its standardized path plus one component.
    QCOMPARE(AgentSkillInstallation::destinationURL(
                     home,
                     QUrl(QStringLiteral("file:///work/./agent-skills/")),
                     AgentSkillInstallationTarget::other),
             QUrl::fromLocalFile(QStringLiteral("/work/agent-skills/quillstem-cli")));
}

// For the other target the chosen parent is required and must be a local file URL. With none, or
// with an https URL, destinationURL gives std::nullopt.
void TestAgentSkillInstallation::otherTargetNeedsAFileURL()
{
    const QUrl home = QUrl::fromLocalFile(QStringLiteral("/home/me"));
    QCOMPARE(AgentSkillInstallation::destinationURL(
                     home, std::nullopt, AgentSkillInstallationTarget::other),
             std::nullopt);
    QCOMPARE(AgentSkillInstallation::destinationURL(
                     home,
                     QUrl(QStringLiteral("https://example.com/skills")),
                     AgentSkillInstallationTarget::other),
             std::nullopt);
}

// bundledSkillURL accepts the quillstem-cli entry inside the resources folder only when that entry
// is a real folder. It is checked with the resources folder absent, with the entry as a symbolic
// link to a managed skill, as a plain file, and finally as an empty real folder, the only case
// accepted.
void TestAgentSkillInstallation::bundledSkillLookupWantsARealFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString resources = root.filePath(QStringLiteral("Resources"));
    QCOMPARE(AgentSkillInstallation::bundledSkillURL(resources), std::nullopt);

    // The link target is a complete managed skill, so the refusal that follows comes from the
    // entry being a link, not from what it holds.
    QVERIFY(SkillFolders::makeManagedSkill(
            root.filePath(QStringLiteral("elsewhere/quillstem-cli"))));
    QVERIFY(QDir().mkpath(resources));
    QVERIFY(SkillFolders::makeLink(root.filePath(QStringLiteral("elsewhere/quillstem-cli")),
                                   resources + QStringLiteral("/quillstem-cli")));
    QCOMPARE(AgentSkillInstallation::bundledSkillURL(resources), std::nullopt);

    // QFile::remove deletes the link itself and leaves the managed skill it pointed to in place.
    QVERIFY(QFile::remove(resources + QStringLiteral("/quillstem-cli")));
    QVERIFY(SkillFolders::writeFile(resources + QStringLiteral("/quillstem-cli"), "not a folder"));
    QCOMPARE(AgentSkillInstallation::bundledSkillURL(resources), std::nullopt);

    QVERIFY(QFile::remove(resources + QStringLiteral("/quillstem-cli")));
    // An empty folder is enough here, so the lookup judges the kind of the entry, not whether it
    // holds a skill.
    QVERIFY(QDir().mkpath(resources + QStringLiteral("/quillstem-cli")));
    QCOMPARE(AgentSkillInstallation::bundledSkillURL(resources),
             QUrl::fromLocalFile(resources + QStringLiteral("/quillstem-cli")));
    // An empty resources path also finds nothing.
    QCOMPARE(AgentSkillInstallation::bundledSkillURL(QString()), std::nullopt);
}

void TestAgentSkillInstallation::repositorySkillIsACompleteManagedSkill()
{
    // What the build copies into Contents/Resources: it must be installable as it stands, and
    // hold nothing beyond the managed set, or every update would ask about "user files".
    const QString skill
            = QStringLiteral(QUILLSTEM_TEST_SOURCE_DIR "/../../resources/quillstem-cli");
    QVERIFY(AgentSkillInstaller::isCompleteManagedSkill(skill));
    const QByteArray marker
            = SkillFolders::readFile(skill + QStringLiteral("/.quillstem-managed-skill"));
    // The marker is two lines, each ending in a line feed: 49 bytes for the identifier line plus
    // 18 for 'managed-format: 1', 67 in all.
    QCOMPARE(marker.size(), 67);
    QCOMPARE(marker,
             QByteArray("com.dovemill.Quillstem.agent-skill.quillstem-cli\nmanaged-format: 1\n"));
    // The listed relative paths must equal the managed set exactly, so an extra or a missing file
    // in the source tree fails here.
    const auto files = AgentSkillInstaller::skillFilePaths(skill);
    QVERIFY(files.has_value());
    QCOMPARE(QSet<QString>(files->cbegin(), files->cend()),
             AgentSkillInstallation::managedSkillFiles());
    // value_or with a '?' entry makes a failed scan show up as a mismatch instead of passing as an
    // empty list.
    QCOMPARE(AgentSkillInstaller::userAddedItems(skill).value_or(QStringList{QStringLiteral("?")}),
             QStringList());
}

// Registers the class with the shared test runner. The .moc include supplies the Q_OBJECT code for
// a class declared in a .cpp file.
QS_REGISTER_TEST(TestAgentSkillInstallation);
#include "tst_AgentSkillInstallation.moc"

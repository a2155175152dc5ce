/*
 * Checks how the store of tracked installations reads and writes its JSON file. A missing file
 * loads as an empty list without creating anything, and a save writes a version 1 object that only
 * its owner may read and write. Lists round-trip in their own order, and any malformed or
 * inconsistent file or list is refused with one fixed error. init gives each test a fresh
 * temporary folder. The list file sits in a subfolder of it, so the store must create that folder
 * on save.
 */
#include "Services/AgentSkillInstallationStore.h"
#include "SkillFolders.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Fixed upper-case UUID strings, so tests can compare both the loaded values and the saved text.
// The two differ, so a list can hold distinct ids.
const QString firstID = QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF");
const QString secondID = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");

// Shorthand that builds an installation from a UUID string, a target and a path.
AgentSkillInstallation installation(const QString &id,
                                    AgentSkillInstallationTarget target,
                                    const QString &path)
{
    return AgentSkillInstallation{QUuid::fromString(id), target, path};
}

} // namespace

class TestAgentSkillInstallationStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void missingFileLoadsEmptyAndCreatesNothing();
    void savesAnEmptyList();
    void roundTripsInListOrderWithSortedKeys();
    void defaultFileIsInTheApplicationFolder();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void extraKeysAreIgnored();
    void invalidListsAreNotSaved_data();
    void invalidListsAreNotSaved();
    void saveFailsWhenTheFolderCannotBeMade();

private:
    // Held by pointer so init can replace it before every test; QTemporaryDir removes the previous
    // folder and its contents when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the list file inside an application subfolder that does not exist until something
    // saves.
    QString m_file;
};

void TestAgentSkillInstallationStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("Quillstem/agent-skill-installations.json"));
}

// The application subfolder must still be absent after the load, so a read never makes folders.
void TestAgentSkillInstallationStore::missingFileLoadsEmptyAndCreatesNothing()
{
    const AgentSkillInstallationStore store(QUrl::fromLocalFile(m_file));
    const auto loaded = store.loadInstallations();
    QVERIFY_EXPECTED(loaded);
    QVERIFY(loaded->isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("Quillstem"))));
}

// An empty list still writes a full document with an empty installations array and version 1. Its
// mode bits must be exactly owner read and write: no execute, and nothing for group or others.
void TestAgentSkillInstallationStore::savesAnEmptyList()
{
    AgentSkillInstallationStore store(QUrl::fromLocalFile(m_file));
    QVERIFY_EXPECTED(store.saveInstallations({}));
    const QJsonDocument document = QJsonDocument::fromJson(SkillFolders::readFile(m_file));
    QVERIFY(document.isObject());
    QCOMPARE(document.object().value(QStringLiteral("installations")), QJsonValue(QJsonArray()));
    QCOMPARE(document.object().value(QStringLiteral("version")), QJsonValue(1));
    // Masks off everything but the nine owner, group and other bits, since QFile::Permissions also
    // carries the separate user flags, which would upset a direct compare.
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(m_file).permissions() & modeBits, QFile::ReadOwner | QFile::WriteOwner);
    const auto loaded = store.loadInstallations();
    QVERIFY_EXPECTED(loaded);
    QVERIFY(loaded->isEmpty());
}

// The saved order must match the list order, not the id order, since secondID is listed first. The
// JSON keys must appear sorted: installations before version, and destinationPath, id, target
// inside an entry. The id is written in the same upper-case form, without braces.
void TestAgentSkillInstallationStore::roundTripsInListOrderWithSortedKeys()
{
    AgentSkillInstallationStore store(QUrl::fromLocalFile(m_file));
    // Added order, not sorted order: the Claude folder was tracked first.
    const QList<AgentSkillInstallation> list{
            installation(secondID,
                         AgentSkillInstallationTarget::claude,
                         QStringLiteral("/home/me/.claude/skills/quillstem-cli")),
            installation(firstID,
                         AgentSkillInstallationTarget::chatGPT,
                         QStringLiteral("/home/me/.agents/skills/quillstem-cli")),
    };
    QVERIFY_EXPECTED(store.saveInstallations(list));
    const auto loaded = store.loadInstallations();
    QVERIFY_EXPECTED(loaded);
    QCOMPARE(*loaded, list);

    const QString text = QString::fromUtf8(SkillFolders::readFile(m_file));
    QVERIFY(text.indexOf(QLatin1String("\"installations\""))
            < text.indexOf(QLatin1String("\"version\"")));
    const qsizetype destination = text.indexOf(QLatin1String("\"destinationPath\""));
    QVERIFY(destination >= 0);
    QVERIFY(destination < text.indexOf(QLatin1String("\"id\"")));
    QVERIFY(text.indexOf(QLatin1String("\"id\"")) < text.indexOf(QLatin1String("\"target\"")));
    // The output puts one space after each colon, so these exact substrings match.
    QVERIFY(text.contains(QLatin1String("\"target\": \"chatgpt\"")));
    QVERIFY(text.contains(QLatin1String("\"id\": \"") + secondID + QLatin1Char('"')));
}

// Without a URL the store defaults to the generic data location plus the application folder and
// the file name.
void TestAgentSkillInstallationStore::defaultFileIsInTheApplicationFolder()
{
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Quillstem/agent-skill-installations.json");
    QCOMPARE(AgentSkillInstallationStore().fileURL(), QUrl::fromLocalFile(expected));
}

// Each row is a file whose load must fail as a whole. Rows cover the structure, the version, field
// types, target spelling, UUID form, the destination path rule and duplicates. A repeated path or
// a repeated id is refused even when the other field differs.
void TestAgentSkillInstallationStore::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("contents");
    // One valid entry. Rows derive their faults by replacing one piece of it, so each row differs
    // from a loadable file in a single way.
    const QByteArray entry = "{\"destinationPath\": \"/a/quillstem-cli\", \"id\": \""
            + firstID.toUtf8() + "\", \"target\": \"other\"}";
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("installations: []");
    QTest::newRow("top level array") << QByteArray("[]");
    // The version must be the number 1; another number, no key, or the string "1" are all refused.
    QTest::newRow("version 2") << QByteArray("{\"installations\": [], \"version\": 2}");
    QTest::newRow("no version") << QByteArray("{\"installations\": []}");
    QTest::newRow("version as text") << QByteArray("{\"installations\": [], \"version\": \"1\"}");
    QTest::newRow("no installations") << QByteArray("{\"version\": 1}");
    QTest::newRow("installations not a list")
            << QByteArray("{\"installations\": {}, \"version\": 1}");
    QTest::newRow("entry not an object")
            << QByteArray("{\"installations\": [\"/a/quillstem-cli\"], \"version\": 1}");
    // Targets are stored as their raw lower-case values, so the enum's own spelling is refused.
    QTest::newRow("target in case-name form") << QByteArray(
            "{\"installations\": [" + QByteArray(entry).replace("\"other\"", "\"chatGPT\"")
            + "], \"version\": 1}");
    QTest::newRow("unknown target") << QByteArray(
            "{\"installations\": [" + QByteArray(entry).replace("\"other\"", "\"codex\"")
            + "], \"version\": 1}");
    QTest::newRow("id not a UUID") << QByteArray(
            "{\"installations\": [" + QByteArray(entry).replace(firstID.toUtf8(), "first")
            + "], \"version\": 1}");
    QTest::newRow("no destination path")
            << QByteArray("{\"installations\": [{\"id\": \"" + firstID.toUtf8()
                          + "\", \"target\": \"other\"}], \"version\": 1}");
    // Stored paths must already satisfy the valid destination rule; a trailing slash is not
    // standardized away on load.
    QTest::newRow("trailing slash in the path") << QByteArray(
            "{\"installations\": [" + QByteArray(entry).replace("quillstem-cli", "quillstem-cli/")
            + "], \"version\": 1}");
    QTest::newRow("same path twice, other ids")
            << QByteArray("{\"installations\": [" + entry + ", "
                          + QByteArray(entry).replace(firstID.toUtf8(), secondID.toUtf8())
                          + "], \"version\": 1}");
    QTest::newRow("same id twice, other paths")
            << QByteArray("{\"installations\": [" + entry + ", "
                          + QByteArray(entry).replace("/a/", "/b/") + "], \"version\": 1}");
}

// Every refusal gives the same description, so the message does not say which rule failed.
void TestAgentSkillInstallationStore::unreadableFilesAreRefused()
{
    QFETCH(QByteArray, contents);
    QVERIFY(SkillFolders::writeFile(m_file, contents));
    const AgentSkillInstallationStore store(QUrl::fromLocalFile(m_file));
    const auto loaded = store.loadInstallations();
    QVERIFY(!loaded);
    QCOMPARE(loaded.error().description(),
             QStringLiteral("Quillstem could not read its saved agent skill installations."));
}

// Unknown keys at the top level and inside an entry are skipped. An id written in lower case loads
// equal to the upper-case one.
void TestAgentSkillInstallationStore::extraKeysAreIgnored()
{
    QVERIFY(SkillFolders::writeFile(
            m_file,
            "{\"comment\": true, \"installations\": [{\"destinationPath\": \"/a/quillstem-cli\", "
            "\"id\": \""
                    + firstID.toLower().toUtf8()
                    + "\", \"note\": 3, \"target\": \"other\"}], \"version\": 1}"));
    const AgentSkillInstallationStore store(QUrl::fromLocalFile(m_file));
    const auto loaded = store.loadInstallations();
    QVERIFY_EXPECTED(loaded);
    QCOMPARE(*loaded,
             (QList<AgentSkillInstallation>{installation(firstID,
                                                         AgentSkillInstallationTarget::other,
                                                         QStringLiteral("/a/quillstem-cli"))}));
}

// These lists break the same rules the loader checks: a repeated path, a repeated id, or a path
// not in standardized form.
void TestAgentSkillInstallationStore::invalidListsAreNotSaved_data()
{
    QTest::addColumn<QList<AgentSkillInstallation>>("list");
    const auto other = AgentSkillInstallationTarget::other;
    QTest::newRow("same path, other ids") << QList<AgentSkillInstallation>{
            installation(firstID, other, QStringLiteral("/a/quillstem-cli")),
            installation(secondID, other, QStringLiteral("/a/quillstem-cli"))};
    QTest::newRow("same id, other paths") << QList<AgentSkillInstallation>{
            installation(firstID, other, QStringLiteral("/a/quillstem-cli")),
            installation(firstID, other, QStringLiteral("/b/quillstem-cli"))};
    QTest::newRow("parent component") << QList<AgentSkillInstallation>{
            installation(firstID, other, QStringLiteral("/a/../quillstem-cli"))};
}

// A good list is saved first, so the test can show that a refused save leaves the earlier file
// unchanged byte for byte.
void TestAgentSkillInstallationStore::invalidListsAreNotSaved()
{
    QFETCH(QList<AgentSkillInstallation>, list);
    AgentSkillInstallationStore store(QUrl::fromLocalFile(m_file));
    const QList<AgentSkillInstallation> previous{installation(
            firstID, AgentSkillInstallationTarget::other, QStringLiteral("/kept/quillstem-cli"))};
    QVERIFY_EXPECTED(store.saveInstallations(previous));
    const QByteArray before = SkillFolders::readFile(m_file);

    const auto saved = store.saveInstallations(list);
    QVERIFY(!saved);
    QCOMPARE(saved.error().description(),
             QStringLiteral("Quillstem could not save its agent skill installation list."));
    QCOMPARE(SkillFolders::readFile(m_file), before);
}

// A file in place of the application folder makes the save fail with saveFailed.
void TestAgentSkillInstallationStore::saveFailsWhenTheFolderCannotBeMade()
{
    // The application folder's name is taken by a file.
    QVERIFY(SkillFolders::writeFile(m_dir->filePath(QStringLiteral("Quillstem")), "in the way"));
    AgentSkillInstallationStore store(QUrl::fromLocalFile(m_file));
    const auto saved = store.saveInstallations({});
    QVERIFY(!saved);
    QCOMPARE(saved.error(), AgentSkillInstallationStoreError::saveFailed());

    // A folder where the list file should be cannot be read as a list.
    const QString folderFile = m_dir->filePath(QStringLiteral("folder.json"));
    // mkpath makes folder.json a directory, so the path exists but cannot be read as a file; the
    // load fails with invalidStoredValue, the same error as a malformed file.
    QVERIFY(QDir().mkpath(folderFile));
    QCOMPARE(AgentSkillInstallationStore(QUrl::fromLocalFile(folderFile))
                     .loadInstallations()
                     .error(),
             AgentSkillInstallationStoreError::invalidStoredValue());
}

// Registers the class with the shared test runner and pulls in its generated meta-object code.
QS_REGISTER_TEST(TestAgentSkillInstallationStore);
#include "tst_AgentSkillInstallationStore.moc"

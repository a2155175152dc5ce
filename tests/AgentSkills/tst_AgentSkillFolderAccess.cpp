/*
 * Checks that each way the installer can change an installed skill fails whole when part of the
 * folder is blocked, leaving every item and byte as it was. Each data row names a blocked
 * situation, an operation, and the error kind and message it must give. The test builds a bundled
 * version 2 skill and an installed version 1 skill holding the user's files, and records the
 * installed tree. It then blocks one folder by its mode and runs the operation inside an
 * UnprivilegedFileAccess scope. Finally it checks the error, restores the mode and compares the
 * tree and the parent's names.
 */
#include "Services/AgentSkillInstaller.h"
#include "SkillFolders.h"
#include "support/TestMain.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

using SkillFolders::makeManagedSkill;
using SkillFolders::namesIn;
using SkillFolders::writeFile;

namespace {

// Every item below a folder with the bytes of each file, as root or the owner sees them.
QStringList treeOf(const QString &folder)
{
    // Relative paths, so the same tree compares equal whatever the temporary folder is called.
    QStringList items;
    QDirIterator it(folder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString item = it.next();
        const QString relative = QDir(folder).relativeFilePath(item);
        // Folders end in '/' and files carry '=' and their bytes, so a changed file differs as
        // well as a lost one, e.g. "private/" and "private/keys.txt=secret".
        items.append(it.fileInfo().isDir() ? relative + QLatin1Char('/')
                                           : relative + QLatin1Char('=')
                                     + QString::fromUtf8(SkillFolders::readFile(item)));
    }
    // Sorted, so the iterator's order has no part in the comparison.
    items.sort();
    return items;
}

bool setMode(const QString &path, mode_t mode)
{
    // chmod returns 0 on success; anything else counts as failure.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

// A managed skill folder that the user cannot wholly read or change: the installer deletes
// nothing of it, rather than part of it. Root sees through modes, so the installer runs as an
// ordinary user here (see UnprivilegedFileAccess).
class TestAgentSkillFolderAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingIsDeletedInPart_data();
    void nothingIsDeletedInPart();
};

void TestAgentSkillFolderAccess::nothingIsDeletedInPart_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<AgentSkillInstallerError::Kind>("kind");
    QTest::addColumn<QString>("detail");
    const QString unreadable
            = QStringLiteral("Could not read the folder {skill}/private: Permission denied.");
    const QString unchangeable
            = QStringLiteral("Could not change the folder {skill}/private: Permission denied.");
    const auto inaccessible = AgentSkillInstallerError::Kind::inaccessibleContents;
    const auto refused = AgentSkillInstallerError::Kind::fileSystem;
    // Four operations times two blocked situations inside the skill gives eight rows; the two
    // read-only parent rows below make ten.
    for (const char *operation :
         {"update", "confirmed replacement", "removal", "removal with the user's files"}) {
        QTest::addRow("unreadable folder inside, %s", operation)
                << "unreadable folder inside" << operation << inaccessible << unreadable;
        QTest::addRow("read-only folder inside, %s", operation)
                << "read-only folder inside" << operation << inaccessible << unchangeable;
    }
    // A parent that refuses the rename fails before anything inside is touched.
    const QString staging
            = QStringLiteral("Could not copy {parent}/\\.quillstem-cli-installing-[-0-9A-F]{36}: "
                             "Permission denied\\.");
    const QString moving = QStringLiteral("Could not move {skill}: Permission denied.");
    QTest::newRow("read-only parent, update") << "read-only parent"
                                              << "update" << refused << staging;
    QTest::newRow("read-only parent, removal with the user's files")
            << "read-only parent"
            << "removal with the user's files" << refused << moving;
}

void TestAgentSkillFolderAccess::nothingIsDeletedInPart()
{
    QFETCH(QString, situation);
    QFETCH(QString, operation);
    QFETCH(AgentSkillInstallerError::Kind, kind);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bundled = dir.filePath(QStringLiteral("App/Resources/quillstem-cli"));
    const QString parent = dir.filePath(QStringLiteral("skills"));
    const QString skill = parent + QStringLiteral("/quillstem-cli");
    QVERIFY(makeManagedSkill(bundled, "2"));
    QVERIFY(makeManagedSkill(skill, "1"));
    // Sorted before the folder in the way: a removal in name order would take it first.
    QVERIFY(writeFile(skill + QStringLiteral("/notes.txt"), "mine"));
    QVERIFY(writeFile(skill + QStringLiteral("/private/keys.txt"), "secret"));
    const QStringList before = treeOf(skill);
    QVERIFY(UnprivilegedFileAccess::handOver(dir.path()));

    // A read-only parent blocks the skill folder itself; the other situations block only the
    // private folder inside it.
    const QString blocked = situation == QLatin1String("read-only parent")
            ? parent
            : skill + QStringLiteral("/private");
    // Mode 0 denies reading and entering; 0555 still allows both but denies any change.
    const mode_t mode = situation == QLatin1String("unreadable folder inside") ? 0 : 0555;
    QVERIFY(setMode(blocked, mode));
    // Back to normal whatever happens, so the temporary folder can go.
    const auto restore = qScopeGuard([&] { setMode(blocked, 0755); });

    const AgentSkillInstaller installer(QUrl::fromLocalFile(skill));
    std::expected<void, AgentSkillInstallerError> result;
    {
        const UnprivilegedFileAccess user(dir.path());
        // Skipped rather than failed where the test cannot run as an ordinary user; the scope ends
        // before any check.
        if (!user.isActive())
            QSKIP(qPrintable(user.error()));
        if (operation == QLatin1String("update"))
            result = installer.install(QUrl::fromLocalFile(bundled),
                                       QUrl::fromLocalFile(skill),
                                       AgentSkillReplacementMode::managedOnly);
        else if (operation == QLatin1String("confirmed replacement"))
            result = installer.install(QUrl::fromLocalFile(bundled),
                                       QUrl::fromLocalFile(skill),
                                       AgentSkillReplacementMode::confirmed);
        else
            result = installer.uninstall(QUrl::fromLocalFile(skill),
                                         operation
                                                 == QLatin1String("removal with the user's files"));
    }

    QVERIFY(!result);
    QCOMPARE(result.error().kind, kind);
    // Placeholders are filled only now, before the message is compared.
    detail.replace(QStringLiteral("{skill}"), skill).replace(QStringLiteral("{parent}"), parent);
    if (kind == AgentSkillInstallerError::Kind::inaccessibleContents) {
        QCOMPARE(result.error().description(),
                 QStringLiteral("Quillstem changed nothing because part of the agent skill folder "
                                "cannot be "
                                "read or changed. ")
                         + detail);
    } else {
        // Only the staging message contains "installing", so it alone is matched as a pattern;
        // every other detail is escaped to match literally.
        const QRegularExpression expected(QRegularExpression::anchoredPattern(
                detail.contains(QLatin1String("installing")) ? detail
                                                             : QRegularExpression::escape(detail)));
        QVERIFY2(expected.match(result.error().description()).hasMatch(),
                 qPrintable(result.error().description()));
    }
    // Restored before reading the tree, so that private/keys.txt can be read and compared too.
    QVERIFY(setMode(blocked, 0755));
    // Equal trees mean the version 1 texts, notes.txt and the private file all survived the failed
    // operation.
    QCOMPARE(treeOf(skill), before);
    // No staging or moved folder may be left beside the skill.
    QCOMPARE(namesIn(parent), QStringList{QStringLiteral("quillstem-cli")});
}

QS_REGISTER_TEST(TestAgentSkillFolderAccess);
#include "tst_AgentSkillFolderAccess.moc"

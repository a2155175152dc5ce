/*
 * Tests the platform path helpers. SystemPaths maps system paths under a movable root and back
 * again, and AppPaths lays out the application's files under one folder. PrivateFiles writes
 * files, creating their parent folders, with no permissions for group or others. MainBundle reads
 * values from the bundle's info and finds its resource folder. The slots share no state, and only
 * systemPathsUnderRoot takes rows from a data slot.
 */
#include "Platform/AppPaths.h"
#include "Platform/MainBundle.h"
#include "Platform/PrivateFiles.h"
#include "Platform/SystemPaths.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class TestPlatformPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemPathsUnderRoot_data();
    void systemPathsUnderRoot();
    void applicationFolderLayout();
    void privateFilesAreUserOnly();
    void mainBundleInfo();
};

void TestPlatformPaths::systemPathsUnderRoot_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // An empty root leaves every path as it is.
    QTest::newRow("default root") << ""
                                  << "/usr/bin/xcrun"
                                  << "/usr/bin/xcrun";
    QTest::newRow("moved root") << "/tmp/root"
                                << "/usr/bin/xcrun"
                                << "/tmp/root/usr/bin/xcrun";
    // A trailing slash on the root must not double the separator.
    QTest::newRow("trailing slash") << "/tmp/root/"
                                    << "/Applications"
                                    << "/tmp/root/Applications";
}

void TestPlatformPaths::systemPathsUnderRoot()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const SystemPaths paths(root);
    QCOMPARE(paths.path(path), expected);
    // systemPath undoes path, so the round trip gives back the original system path.
    QCOMPARE(paths.systemPath(paths.path(path)), path);
}

void TestPlatformPaths::applicationFolderLayout()
{
    // The folder's trailing slash must not show up doubled in any derived path.
    const AppPaths paths(QStringLiteral("/data/Quillstem/"));
    QCOMPARE(paths.configurationsFile(), QStringLiteral("/data/Quillstem/configurations.json"));
    QCOMPARE(paths.operationsFile(), QStringLiteral("/data/Quillstem/Logs/operations.json"));
    QCOMPARE(paths.operationLogsFolder(), QStringLiteral("/data/Quillstem/Logs/Operations"));
    // The standard folder follows XDG_DATA_HOME, which the test harness moved.
    QVERIFY(AppPaths::standard().applicationFolder().startsWith(qEnvironmentVariable("HOME")));
}

void TestPlatformPaths::privateFilesAreUserOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a/b/file.json"));
    // Neither "a" nor "b" exists yet, so writeFile must create them; the second write replaces the
    // content rather than appending to it.
    QVERIFY(PrivateFiles::writeFile(path, "one").has_value());
    QVERIFY(PrivateFiles::writeFile(path, "two").has_value());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("two"));
    // 0x0077 masks the group and other bits of QFile::Permissions, so the comparison holds only if
    // all of them are clear.
    QCOMPARE(QFileInfo(path).permissions() & 0x0077, QFile::Permissions());
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("a"))).permissions() & 0x0077,
             QFile::Permissions());

    // A file standing where the folder should be is a clear error, not a crash.
    QVERIFY(PrivateFiles::writeFile(dir.filePath(QStringLiteral("x")), "x").has_value());
    // "x" is now a file, so the folder "x" cannot be made, and the error must still carry a
    // description.
    const auto blocked = PrivateFiles::writeFile(dir.filePath(QStringLiteral("x/y.json")), "y");
    QVERIFY(!blocked);
    QVERIFY(!blocked.error().description().isEmpty());
}

void TestPlatformPaths::mainBundleInfo()
{
    const MainBundle bundle = MainBundle::current();
    QCOMPARE(bundle.infoValue(QStringLiteral("CFBundleName")).toString(),
             QStringLiteral("Quillstem"));
    QVERIFY(!bundle.infoValue(QStringLiteral("CFBundleShortVersionString")).toString().isEmpty());
    // The resource path must end in the bundle's Contents/Resources folder.
    QVERIFY(bundle.resourcePath().endsWith(QLatin1String("/Contents/Resources")));
}

QS_REGISTER_TEST(TestPlatformPaths);
#include "tst_PlatformPaths.moc"

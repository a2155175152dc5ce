/*
 * Exercises SchemeSettingsReader on real folder trees, built fresh for each test in a
 * QTemporaryDir. The tests cover which .xcscheme file is chosen for a container and scheme name,
 * which files lie out of reach, and what launch settings a file yields. writeScheme plants a file
 * whose only enabled argument is a marker, so the returned arguments show which file was read, and
 * sourceURL confirms its path. Every failure shown here, whether no file, a malformed document or
 * an entry that is not a regular file, must yield LaunchSettings::empty() rather than an error.
 */
#include "SchemeFixtures.h"
#include "Services/SchemeSettingsReader.h"
#include "support/PlantedEntry.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Finding and reading scheme files in real folder trees. The tree of each test lives in a
// temporary folder; the container is <folder>/App/App.xcodeproj.
class TestSchemeSettingsReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function and every data row. Each run therefore starts
    // in a new empty folder, and replacing the unique_ptr deletes the previous QTemporaryDir and
    // its contents.
    void init();

    void whichFileIsRead_data();
    void whichFileIsRead();
    void fileOutOfReach_data();
    void fileOutOfReach();
    void linkedFolderIsNotFollowed();
    void enabledLaunchSettingsOnly();
    void schemeWithNothingEnabled();
    void malformedFileGivesEmptySettings_data();
    void malformedFileGivesEmptySettings();
    void fileThatIsNoFileGivesEmptySettings_data();
    void fileThatIsNoFileGivesEmptySettings();
    void sampleProjectOfANewRoot();

private:
    // Nothing creates this path by itself. Tests that write no file inside it create it with
    // mkpath, so the reader meets an existing container.
    QString container() const { return folder() + "/App/App.xcodeproj"; }
    // Writes a scheme whose one enabled launch argument names the file, so tests see which was
    // read.
    void writeScheme(const QString &relativePath, const QString &marker);
    void writeFile(const QString &relativePath, const QByteArray &contents);

    QString folder() const { return m_folder->path(); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestSchemeSettingsReader::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// mkpath on the parent folder lets callers name files many levels deep. The QFile closes, and so
// flushes, when it goes out of scope, before the reader runs.
void TestSchemeSettingsReader::writeFile(const QString &relativePath, const QByteArray &contents)
{
    const QString path = folder() + "/" + relativePath;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

void TestSchemeSettingsReader::writeScheme(const QString &relativePath, const QString &marker)
{
    // The single CommandLineArgument is enabled, so a successful read returns exactly the
    // one-element list holding the marker.
    writeFile(relativePath,
              QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scheme version = \"1.7\">\n"
                      "   <LaunchAction buildConfiguration = \"Debug\">\n"
                      "      <CommandLineArguments>\n"
                      "         <CommandLineArgument argument = \"%1\" isEnabled = \"YES\"/>\n"
                      "      </CommandLineArguments>\n"
                      "   </LaunchAction>\n</Scheme>\n")
                      .arg(marker)
                      .toUtf8());
}

// Being shared outranks being inside the container: a shared sibling beats the user's own file
// inside. Among files that are both shared, the one inside the container wins, and among otherwise
// equal files the shorter path wins.
void TestSchemeSettingsReader::whichFileIsRead_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    const QString shared = "App/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme";
    const QString user = "App/App.xcodeproj/xcuserdata/me.xcuserdatad/xcschemes/App.xcscheme";
    const QString siblingShared = "App/Other/Other.xcodeproj/xcshareddata/xcschemes/App.xcscheme";
    QTest::newRow("shared before the user's own") << QStringList{user, shared} << shared;
    QTest::newRow("shared sibling before the user's own inside")
            << QStringList{user, siblingShared} << siblingShared;
    QTest::newRow("inside the container before a shared sibling")
            << QStringList{siblingShared, shared} << shared;
    QTest::newRow("shorter path among equals")
            << QStringList{"App/Deep/Deeper/xcshareddata/App.xcscheme",
                           "App/Sub/xcshareddata/App.xcscheme"}
            << "App/Sub/xcshareddata/App.xcscheme";
    // Here the file is the seventh component below App, which is the deepest still found;
    // fileOutOfReach adds "g" to make eight.
    QTest::newRow("seven levels down")
            << QStringList{"App/a/b/c/d/e/f/App.xcscheme"} << "App/a/b/c/d/e/f/App.xcscheme";
}

void TestSchemeSettingsReader::whichFileIsRead()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    // Each file's own relative path is its marker, so arguments equal to the single expected path
    // prove that exactly that file was read.
    for (const QString &file : std::as_const(files))
        writeScheme(file, file);
    const LaunchSettings settings = SchemeSettingsReader().launchSettings(
            container(), ProjectContainerKind::project, "App");
    QCOMPARE(settings.arguments, QStringList{expected});
    QCOMPARE(settings.sourceURL, QUrl::fromLocalFile(folder() + "/" + expected));
}

// From these rows: the scheme name match is case-sensitive; Pods, DerivedData and hidden folders
// are skipped; and the temporary folder above App is not searched.
void TestSchemeSettingsReader::fileOutOfReach_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("eight levels down") << "App/a/b/c/d/e/f/g/App.xcscheme";
    QTest::newRow("name in another case")
            << "App/App.xcodeproj/xcshareddata/xcschemes/app.xcscheme";
    QTest::newRow("inside Pods") << "App/Pods/Pods.xcodeproj/xcshareddata/xcschemes/App.xcscheme";
    QTest::newRow("inside DerivedData") << "App/DerivedData/App/App.xcscheme";
    QTest::newRow("inside a hidden folder")
            << "App/.old/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme";
    QTest::newRow("above the container's folder") << "App.xcscheme";
}

void TestSchemeSettingsReader::fileOutOfReach()
{
    QFETCH(QString, file);
    writeScheme(file, "found");
    // The container is created so that only the scheme's position keeps it from being found.
    QVERIFY(QDir().mkpath(container()));
    const SchemeSettingsReader reader;
    // Both entry points must agree: no URL from schemeFileURL and empty settings from
    // launchSettings.
    QCOMPARE(reader.schemeFileURL(container(), ProjectContainerKind::project, "App"), std::nullopt);
    QCOMPARE(reader.launchSettings(container(), ProjectContainerKind::project, "App"),
             LaunchSettings::empty());
}

void TestSchemeSettingsReader::linkedFolderIsNotFollowed()
{
    writeScheme("Elsewhere/xcshareddata/App.xcscheme", "found");
    QVERIFY(QDir().mkpath(container()));
    // App/Linked is a symlink to a folder holding a shared scheme within depth. Because it is not
    // followed, the search finds nothing, here for the workspace kind.
    QVERIFY(QFile::link(folder() + "/Elsewhere", folder() + "/App/Linked"));
    QCOMPARE(SchemeSettingsReader().schemeFileURL(
                     container(), ProjectContainerKind::workspace, "App"),
             std::nullopt);
}

void TestSchemeSettingsReader::enabledLaunchSettingsOnly()
{
    writeFile("App/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme",
              schemeWithEveryKindOfSetting);
    const LaunchSettings settings = SchemeSettingsReader().launchSettings(
            container(), ProjectContainerKind::project, "App");
    QCOMPARE(settings.arguments, QStringList({"-Verbose YES", "deep"}));
    // The expected map keeps EMPTY with an empty value, so an enabled variable with no value is
    // still reported.
    QCOMPARE(settings.environment, (QMap<QString, QString>{{"MODE", "second"}, {"EMPTY", ""}}));
    QVERIFY(settings.sourceURL.has_value());
}

// A found file with nothing enabled still sets sourceURL, which is what separates it from
// LaunchSettings::empty().
void TestSchemeSettingsReader::schemeWithNothingEnabled()
{
    const QString file = "App/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme";
    writeFile(file, "<Scheme><LaunchAction><CommandLineArguments/></LaunchAction></Scheme>");
    const LaunchSettings settings = SchemeSettingsReader().launchSettings(
            container(), ProjectContainerKind::project, "App");
    QVERIFY(settings.arguments.isEmpty());
    QVERIFY(settings.environment.isEmpty());
    QCOMPARE(settings.sourceURL, QUrl::fromLocalFile(folder() + "/" + file));
}

void TestSchemeSettingsReader::malformedFileGivesEmptySettings_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("truncated") << QByteArray(
            "<Scheme><LaunchAction><CommandLineArguments>"
            "<CommandLineArgument argument = \"-A\" isEnabled = \"YES\"/>");
    QTest::newRow("not XML") << QByteArray("{\"scheme\": true}");
    QTest::newRow("empty file") << QByteArray();
    // A document that declares an external entity must also give empty settings, not an argument
    // filled from the entity.
    QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE Scheme [<!ENTITY x SYSTEM "
                          "\"file:///etc/hostname\">]>\n<Scheme><LaunchAction>"
                          "<CommandLineArgument argument=\"&x;\" isEnabled=\"YES\"/>"
                          "</LaunchAction></Scheme>");
}

void TestSchemeSettingsReader::malformedFileGivesEmptySettings()
{
    QFETCH(QByteArray, contents);
    writeFile("App/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme", contents);
    QCOMPARE(SchemeSettingsReader().launchSettings(
                     container(), ProjectContainerKind::project, "App"),
             LaunchSettings::empty());
}

void TestSchemeSettingsReader::fileThatIsNoFileGivesEmptySettings_data()
{
    // The kind column fetched below comes from PlantedEntry::addRows.
    PlantedEntry::addRows();
}

void TestSchemeSettingsReader::fileThatIsNoFileGivesEmptySettings()
{
    QFETCH(PlantedEntry::Kind, kind);
    const QString file = "App/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme";
    // The entry is planted exactly where the shared scheme file would be, so the reader reaches it
    // first.
    const PlantedEntry planted(kind, folder() + "/" + file);
    QVERIFY(planted.isValid());
    QCOMPARE(SchemeSettingsReader().launchSettings(
                     container(), ProjectContainerKind::project, "App"),
             LaunchSettings::empty());
    QVERIFY(!planted.rescued());
}

// The scheme comes from the sample project that StandinRoot creates, so the expected argument and
// variable are the ones that root writes.
void TestSchemeSettingsReader::sampleProjectOfANewRoot()
{
    const StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    const LaunchSettings settings = SchemeSettingsReader().launchSettings(
            root.sampleProjectPath(), ProjectContainerKind::project, "SampleApp");
    QCOMPARE(settings.arguments, QStringList{"-SampleAppVerboseLogging YES"});
    QCOMPARE(settings.environment, (QMap<QString, QString>{{"SAMPLE_APP_MODE", "demo"}}));
    QCOMPARE(settings.sourceURL,
             QUrl::fromLocalFile(root.sampleProjectPath()
                                 + "/xcshareddata/xcschemes/SampleApp.xcscheme"));
}

QS_REGISTER_TEST(TestSchemeSettingsReader);
#include "tst_SchemeSettingsReader.moc"

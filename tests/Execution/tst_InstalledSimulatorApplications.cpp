/*
 * Checks InstalledSimulatorApplications::installedBundleIdentifiers, which reads the property list
 * that simctl listapps prints, in old text form or XML, into a set of bundle identifiers. Every
 * dictionary key counts, and so does any CFBundleIdentifier inside an entry. An entry filed under
 * a different key therefore adds two identifiers, and identifiers keep their case. Each unreadable
 * input fails with invalidPropertyList, and ExecutionError passes that error's description on
 * unchanged.
 */
#include "Execution/ExecutionError.h"
#include "Execution/InstalledSimulatorApplications.h"
#include "ExecutionTestSupport.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

using Identifiers = QSet<QString>;

// The installed-application list "simctl listapps" prints, read from recorded outputs.
class TestInstalledSimulatorApplications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readableLists_data();
    void readableLists();
    void unreadableLists_data();
    void unreadableLists();
};

void TestInstalledSimulatorApplications::readableLists_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Identifiers>("expected");

    QTest::newRow("old text form, the built app among system apps")
            << "listapps-with-app.txt"
            << Identifiers{"com.apple.Bridge", "com.apple.mobilesafari", "com.example.App"};
    // Keys count even when their entry has no CFBundleIdentifier or an empty one. When the
    // identifier differs from the key, both are added.
    QTest::newRow(
            "entries without or with an empty identifier still count by key; an alias adds both")
            << "listapps-odd-entries.txt"
            << Identifiers{"com.example.NoDetails",
                           "com.example.EmptyIdentifier",
                           "alias.key",
                           "com.example.Aliased",
                           "com.example.ListValue",
                           "Com.Example.App"};
    // An empty dictionary is a valid list and gives an empty set, not an error.
    QTest::newRow("empty dictionary") << "listapps-empty.txt" << Identifiers{};
    QTest::newRow("XML form") << "listapps.xml"
                              << Identifiers{"com.example.App",
                                             "com.apple.Preferences",
                                             "renamed.key",
                                             "com.example.Renamed"};
}

void TestInstalledSimulatorApplications::readableLists()
{
    QFETCH(QString, file);
    QFETCH(Identifiers, expected);
    const auto identifiers = InstalledSimulatorApplications::installedBundleIdentifiers(
            QString::fromUtf8(readExecutionTestData(file)));
    QVERIFY_EXPECTED(identifiers);
    QCOMPARE(*identifiers, expected);
    // Exactly as written: the caller compares case-sensitively.
    QVERIFY(!identifiers->contains("com.example.app"));
}

// Each row must fail as a whole, with no partial result: wrong top-level types, text that isn't a
// property list, empty output, an unclosed dictionary, a key that isn't text, and broken XML.
void TestInstalledSimulatorApplications::unreadableLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("top level is an array")
            << QString::fromUtf8(readExecutionTestData("listapps-array.txt"));
    QTest::newRow("an error message, not a property list")
            << QString::fromUtf8(readExecutionTestData("listapps-not-a-plist.txt"));
    QTest::newRow("empty output") << QString();
    QTest::newRow("a dictionary that is not closed")
            << QStringLiteral("{ \"com.example.App\" = { CFBundleIdentifier = x; };");
    QTest::newRow("a key that is no text") << QStringLiteral("{ <0a0b> = x; }");
    QTest::newRow("top level is a text") << QStringLiteral("\"com.example.App\"");
    QTest::newRow("broken XML") << QStringLiteral(
            "<?xml version=\"1.0\"?><plist><dict><key>a</key></plist>");
}

void TestInstalledSimulatorApplications::unreadableLists()
{
    QFETCH(QString, text);
    const auto identifiers = InstalledSimulatorApplications::installedBundleIdentifiers(text);
    QVERIFY(!identifiers);
    QCOMPARE(identifiers.error(), SimulatorApplicationListError::invalidPropertyList());
    // Every one of these failures maps to the same user-facing description once wrapped in an
    // ExecutionError.
    QCOMPARE(ExecutionError{identifiers.error()}.description(),
             QStringLiteral("Quillstem couldn't read the installed-app list returned by simctl."));
}

QS_REGISTER_TEST(TestInstalledSimulatorApplications);
#include "tst_InstalledSimulatorApplications.moc"

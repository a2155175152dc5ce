/*
 * Tests XcodeInstallation as a value: the display name drawn from the app path and version, the
 * two viewer app paths built under the app and developer directories, an id kept apart from
 * equality, and writing and reading its five JSON keys. Every test starts from the one current
 * installation that xcode() builds and changes single fields on it, so each row differs from a
 * known baseline in only what it names.
 */
#include "JsonTestSupport.h"
#include "Models/XcodeInstallation.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

namespace {

XcodeInstallation xcode()
{
    // The last argument is the current flag, which the equality and JSON tests switch off.
    return XcodeInstallation{QStringLiteral("/Applications/Xcode.app"),
                             QStringLiteral("/Applications/Xcode.app/Contents/Developer"),
                             QStringLiteral("16.3"),
                             QStringLiteral("16E140"),
                             true};
}

} // namespace

class TestXcodeInstallation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayName_data();
    void displayName();
    void destinationViewerCandidates();
    void identityIsSeparateFromEquality();
    void jsonRoundTrip();
    void unreadableJson_data();
    void unreadableJson();
};

void TestXcodeInstallation::displayName_data()
{
    QTest::addColumn<QString>("appPath");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("with version") << "/Applications/Xcode.app"
                                  << "16.3"
                                  << "Xcode 16.3";
    // An empty version drops the separating space as well as the number.
    QTest::newRow("empty version") << "/Applications/Xcode.app"
                                   << ""
                                   << "Xcode";
    QTest::newRow("beta") << "/Applications/Xcode-beta.app"
                          << "26.0"
                          << "Xcode-beta 26.0";
    // Only the trailing .app is dropped; a name cut at the first dot would give "Xcode-16" here.
    QTest::newRow("dots in the name") << "/Applications/Xcode-16.4.app"
                                      << "16.4"
                                      << "Xcode-16.4 16.4";
    // A trailing slash must not leave an empty last component, so the name is still found.
    QTest::newRow("trailing slash") << "/Applications/Xcode.app/"
                                    << ""
                                    << "Xcode";
    // A path without .app is used as it stands for its last component.
    QTest::newRow("no extension") << "/opt/Xcode"
                                  << "1"
                                  << "Xcode 1";
}

void TestXcodeInstallation::displayName()
{
    QFETCH(QString, appPath);
    QFETCH(QString, version);
    QFETCH(QString, displayName);
    XcodeInstallation installation = xcode();
    installation.appPath = appPath;
    installation.version = version;
    QCOMPARE(installation.displayName(), displayName);
}

void TestXcodeInstallation::destinationViewerCandidates()
{
    const QList<QUrl> candidates = xcode().destinationViewerCandidates();
    QCOMPARE(candidates.size(), 2);
    QCOMPARE(candidates.at(0).toLocalFile(),
             u"/Applications/Xcode.app/Contents/Applications/DeviceHub.app"_qs);
    QCOMPARE(candidates.at(1).toLocalFile(),
             u"/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app"_qs);

    XcodeInstallation slashes = xcode();
    // With trailing slashes on both directories, the built paths must come out the same as without
    // them, with no doubled separators.
    slashes.appPath += u'/';
    slashes.developerDirectory += u'/';
    QCOMPARE(slashes.destinationViewerCandidates(), candidates);
}

void TestXcodeInstallation::identityIsSeparateFromEquality()
{
    XcodeInstallation notCurrent = xcode();
    notCurrent.isCurrent = false;
    // The id is the developer directory alone, so clearing isCurrent keeps the id, while equality,
    // which also compares isCurrent, tells the two apart.
    QCOMPARE(notCurrent.id(), xcode().id());
    QCOMPARE(xcode().id(), u"/Applications/Xcode.app/Contents/Developer"_qs);
    QVERIFY(notCurrent != xcode());
    // Equal values must hash equally; the copy checks that the hash follows the contents.
    QCOMPARE(qHash(xcode()), qHash(XcodeInstallation(xcode())));
}

void TestXcodeInstallation::jsonRoundTrip()
{
    XcodeInstallation emptyVersion = xcode();
    emptyVersion.version.clear();
    emptyVersion.isCurrent = false;
    // Both a current installation with a version and a non-current one with an empty version must
    // come back unchanged from the round trip.
    for (const XcodeInstallation &installation : {xcode(), emptyVersion}) {
        const QJsonObject object = installation.toJson();
        // Exactly five keys are written, and an empty version is still written as a string rather
        // than being left out.
        QCOMPARE(object.size(), 5);
        QVERIFY(object.value(u"version"_qs).isString());
        QCOMPARE(object.value(u"isCurrent"_qs), QJsonValue(installation.isCurrent));
        const auto read = XcodeInstallation::fromJson(object);
        QVERIFY_EXPECTED(read);
        QCOMPARE(*read, installation);
    }
}

void TestXcodeInstallation::unreadableJson_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<JsonDecodingError::Kind>("error");
    using K = JsonDecodingError::Kind;
    // Each of the five keys, given an undefined value in turn, must be reported as missing under
    // its own name.
    for (const char *key :
         {"appPath", "developerDirectory", "version", "buildVersion", "isCurrent"})
        QTest::addRow("missing %s", key)
                << QString::fromLatin1(key) << QJsonValue(QJsonValue::Undefined) << K::missingKey;
    // A null version counts as a wrong type, not a missing key, which is why an empty version has
    // to be written as an empty string.
    QTest::newRow("null version") << "version" << QJsonValue(QJsonValue::Null) << K::wrongType;
    QTest::newRow("numeric version") << "version" << QJsonValue(16.3) << K::wrongType;
    QTest::newRow("isCurrent as text") << "isCurrent" << QJsonValue(u"yes"_qs) << K::wrongType;
}

void TestXcodeInstallation::unreadableJson()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(JsonDecodingError::Kind, error);
    // The encoded baseline with one key replaced is decoded, and the test expects an error whose
    // kind and key match the row.
    const auto read = QuillstemTest::decodingError<XcodeInstallation>(
            QuillstemTest::withKey(xcode().toJson(), key, value));
    QVERIFY(read.has_value());
    QCOMPARE(read->kind, error);
    QCOMPARE(read->key, key);
}

QS_REGISTER_TEST(TestXcodeInstallation);
#include "tst_XcodeInstallation.moc"

/*
 * Checks parseSchemeList, parseDestinations and parseDestinationPairs against tool output recorded
 * in the test data folder and against small hand-written inputs. The scheme rows compare the
 * returned schemes and buildConfigurations in order. When parsing fails, they check the error
 * kind, which separates text that is not JSON from JSON of the wrong shape. The destination tests
 * go from whole output, where section headers decide eligibility and repeated listings collapse,
 * down to the key:value grammar of a single braced line and the fields taken from it. Each
 * data-driven slot has a _data partner that QtTest runs first to fill its rows.
 */
#include "Services/DestinationListParser.h"
#include "Services/SchemeListParser.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QFile>

// The two parsers of the project queries, on output recorded from xcodebuild and on the grammar's
// edge cases.
class TestProjectQueryParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void schemeListShapes_data();
    void schemeListShapes();
    void schemeListUnreadable_data();
    void schemeListUnreadable();

    void destinationsRecorded();
    void destinationSections_data();
    void destinationSections();
    void destinationPairs_data();
    void destinationPairs();
    void destinationFields();
    void destinationListedTwiceKeepsTheFirst();

private:
    // Reads a file from ../data/toolchain, located through QFINDTESTDATA. A missing file stops the
    // whole run with qFatal, so an empty byte array never reaches a parser as if it were recorded
    // output.
    static QByteArray recorded(const QString &name);
};

QByteArray TestProjectQueryParsers::recorded(const QString &name)
{
    QFile file(QFINDTESTDATA("../data/toolchain/" + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(name));
    return file.readAll();
}

void TestProjectQueryParsers::schemeListShapes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<QStringList>("configurations");
    // The expected lists are the exact order the parser must return. "Beta 9" comes before "Beta
    // 10", so digit runs compare by value; plain text order would put "Beta 10" first.
    QTest::newRow("recorded project, digit runs by value")
            << recorded("list-project.json")
            << QStringList{"Orchard", "Orchard UITests", "orchard-cli", "OrchardWidgets"}
            << QStringList{"Beta 9", "Beta 10", "Debug", "Release"};
    // The recorded workspace output has no configurations key, so the two defaults are expected.
    QTest::newRow("recorded workspace without configurations")
            << recorded("list-workspace.json")
            << QStringList{"Alamofire", "Orchard", "OrchardKit", "Pods-Orchard"}
            << QStringList{"Debug", "Release"};
    // When both keys are present, only the workspace is read. The project's "Beta" configuration
    // is dropped, and because the workspace lists no configurations, the defaults fill in.
    QTest::newRow("workspace wins over project") << QByteArray(
            R"({"project":{"schemes":["P"],"configurations":["Beta"]},"workspace":{"schemes":["W"]}})")
                                                 << QStringList{"W"}
                                                 << QStringList{"Debug", "Release"};
    // Empty lists are handled differently: an empty scheme list stays empty, while an empty
    // configuration list, in the next row, becomes Debug and Release.
    QTest::newRow("empty scheme list gets no default")
            << QByteArray(R"({"project":{"schemes":[],"configurations":["Debug"]}})")
            << QStringList{} << QStringList{"Debug"};
    QTest::newRow("empty configurations get the defaults")
            << QByteArray(R"({"project":{"schemes":["A"],"configurations":[]}})")
            << QStringList{"A"} << QStringList{"Debug", "Release"};
    // One non-string entry empties the whole scheme list instead of dropping just that entry. A
    // configurations value that is a string rather than an array falls back to the defaults.
    // Neither case is an error.
    QTest::newRow("schemes not all texts read as none")
            << QByteArray(R"({"project":{"schemes":["A", 3],"configurations":"Debug"}})")
            << QStringList{} << QStringList{"Debug", "Release"};
    // Missing keys still parse successfully, with no schemes and the default configurations.
    QTest::newRow("keys missing") << QByteArray(R"({"project":{}})") << QStringList{}
                                  << QStringList{"Debug", "Release"};
}

void TestProjectQueryParsers::schemeListShapes()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, schemes);
    QFETCH(QStringList, configurations);
    const auto list = parseSchemeList(json);
    // QVERIFY_EXPECTED ends the row on an error, so the dereferences below only run on a value.
    QVERIFY_EXPECTED(list);
    QCOMPARE(list->schemes, schemes);
    QCOMPARE(list->buildConfigurations, configurations);
}

void TestProjectQueryParsers::schemeListUnreadable_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("isJson");
    // The first three rows cannot be parsed as JSON and must give invalidJson. The rest are valid
    // JSON of the wrong shape and must give unexpectedFormat.
    QTest::newRow("empty output") << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("xcodebuild: error: damaged") << false;
    QTest::newRow("truncated") << QByteArray(R"({"project":{"schemes":["A")") << false;
    QTest::newRow("top level array") << QByteArray(R"([{"project":{}}])") << true;
    QTest::newRow("top level number") << QByteArray("42") << true;
    QTest::newRow("neither key") << QByteArray(R"({"package":{"schemes":["A"]}})") << true;
    QTest::newRow("project of another type") << QByteArray(R"({"project":["A"]})") << true;
    // A workspace key holding null is still taken as the chosen container and fails. The usable
    // project beside it is never consulted, so the choice depends on the key being present, not on
    // its type.
    QTest::newRow("workspace not an object, project not tried")
            << QByteArray(R"({"workspace":null,"project":{"schemes":["A"]}})") << true;
}

void TestProjectQueryParsers::schemeListUnreadable()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, isJson);
    const auto list = parseSchemeList(json);
    QVERIFY(!list);
    if (isJson) {
        QCOMPARE(list.error().kind, XcodeProjectError::Kind::unexpectedFormat);
        // Every unexpectedFormat error must carry this fixed description, whatever the shape was.
        QCOMPARE(list.error().description(), "Xcode returned metadata in an unexpected format.");
    } else {
        QCOMPARE(list.error().kind, XcodeProjectError::Kind::invalidJson);
        // An invalidJson error must carry a non-empty detail for every row, including empty
        // output.
        QVERIFY(!list.error().detail.isEmpty());
    }
}

// Each destination is rendered as "id name eligibility[ runnable]" and compared in order. id()
// comes out as platform and identifier joined by "|". Placeholder entries such as "Any iOS Device"
// are eligible but not runnable, and the single ineligible device comes last.
void TestProjectQueryParsers::destinationsRecorded()
{
    const QList<RunDestination> destinations
            = parseDestinations(QString::fromUtf8(recorded("showdestinations-workspace.txt")));
    QStringList described;
    for (const RunDestination &destination : destinations)
        described << QStringLiteral("%1 %2 %3%4")
                             .arg(destination.id(),
                                  destination.name,
                                  destination.isEligible ? "eligible" : "ineligible",
                                  destination.isRunnable() ? " runnable" : "");
    QCOMPARE(described,
             QStringList({"macOS|00006000-0014295E2E9B801E My Mac eligible runnable",
                          "iOS|00008110-001C44A93A8B801E Dana’s iPhone eligible runnable",
                          "iOS|dvtdevice-DVTiPhonePlaceholder-iphoneos:placeholder Any iOS Device "
                          "eligible",
                          "iOS "
                          "Simulator|dvtdevice-DVTiOSDeviceSimulatorPlaceholder-iphonesimulator:"
                          "placeholder Any iOS Simulator Device eligible",
                          "iOS Simulator|0F3B8A42-61D5-4C2E-9E37-5B1A2C7D8E90 iPad (A16) eligible "
                          "runnable",
                          "iOS Simulator|7C2D4E1F-3A5B-4C6D-8E9F-0A1B2C3D4E5F iPhone 16 Pro "
                          "eligible runnable",
                          "iOS Simulator|B91E7A36-2F4C-4D58-A0B3-6C7D8E9F1A2B iPhone 15 eligible "
                          "runnable",
                          "iOS|00008030-001A35E22E3A802E Kitchen iPad ineligible"}));
    const RunDestination &mac = destinations.first();
    // The variant value contains a comma inside brackets and is expected back as one value. This
    // agrees with the pair grammar that rejoins comma pieces without their space.
    QCOMPARE(mac.properties.value("variant"), "Designed for [iPad,iPhone]");
    QCOMPARE(mac.architecture, "arm64");
    QCOMPARE(mac.ineligibilityReason, std::nullopt);
    QCOMPARE(destinations.at(4).architecture, "arm64"); // the first of the two listings
    // "Window," and "and" are joined with no space. This follows from the pair grammar, which
    // drops the space after each comma inside a value.
    QCOMPARE(destinations.last().ineligibilityReason,
             "iPad is not available because it is unpaired. Pair with the device in the Xcode "
             "Devices Window,"
             "and respond to any pairing prompts on the device.");
}

// Header lines decide the eligibility of the braced lines that follow them. "Available" and
// "compatible" headers mark eligible, and "Ineligible" and "incompatible" mark ineligible. The
// "incompatible" row shows the check cannot simply look for "compatible" as a substring.
void TestProjectQueryParsers::destinationSections_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<bool>>("eligibility");
    const QString line = "\t\t{ platform:iOS Simulator, id:A1, OS:18.4, name:iPhone 16 }\n";
    const QString other = "\t\t{ platform:iOS Simulator, id:B2, OS:18.4, name:iPhone 16 Pro }\n";
    QTest::newRow("tab-indented eligible section")
            << "\tAvailable destinations for the \"App\" scheme:\n" + line << QList<bool>{true};
    QTest::newRow("compatible header")
            << "Destinations compatible with the scheme:\n" + line << QList<bool>{true};
    QTest::newRow("ineligible header")
            << "\tIneligible destinations for the \"App\" scheme:\n" + line << QList<bool>{false};
    // A line before any header counts as ineligible.
    QTest::newRow("before any header") << line << QList<bool>{false};
    QTest::newRow("incompatible after compatible")
            << "Destinations compatible:\n" + line + "Destinations incompatible:\n" + other
            << QList<bool>{true, false};
    QTest::newRow("carriage returns and blank lines") << "Available destinations:\r\n\r\n" + line
                    + "\r\n" << QList<bool>{true};
    // Text with no well-formed braced line yields an empty list, not an error.
    QTest::newRow("no readable line") << "xcodebuild: error: nothing here\n{ broken\n"
                                      << QList<bool>{};
}

void TestProjectQueryParsers::destinationSections()
{
    QFETCH(QString, text);
    QFETCH(QList<bool>, eligibility);
    QList<bool> found;
    // Collects only isEligible, in parse order, so each row checks both the count and the
    // sequence.
    for (const RunDestination &destination : parseDestinations(text))
        found << destination.isEligible;
    QCOMPARE(found, eligibility);
}

// From these rows: pieces split at commas, and each piece splits at its first colon only. A piece
// with no key is appended to the previous value after a comma, or ignored before any key. A
// repeated key keeps the later value.
void TestProjectQueryParsers::destinationPairs_data()
{
    using Pairs = QMap<QString, QString>;
    QTest::addColumn<QString>("line");
    QTest::addColumn<Pairs>("pairs");
    QTest::newRow("plain") << "{ platform:macOS, arch:arm64, id:ABC, name:My Mac }"
                           << Pairs{{"platform", "macOS"},
                                    {"arch", "arm64"},
                                    {"id", "ABC"},
                                    {"name", "My Mac"}};
    QTest::newRow("commas in a value come back without their space")
            << "{ id:X, name:Old iPad, error:Unlock it, then try again, or restart it. }"
            << Pairs{{"id", "X"},
                     {"name", "Old iPad"},
                     {"error", "Unlock it,then try again,or restart it."}};
    QTest::newRow("value keeps its second colon")
            << "{ platform:iOS, id:dvtdevice-DVTiPhonePlaceholder-iphoneos:placeholder, name:Any "
               "iOS Device }"
            << Pairs{{"platform", "iOS"},
                     {"id", "dvtdevice-DVTiPhonePlaceholder-iphoneos:placeholder"},
                     {"name", "Any iOS Device"}};
    // The empty piece after the trailing comma is appended as a lone comma, so "Y" becomes "Y,".
    QTest::newRow("trailing comma appends one")
            << "{ id:X, name:Y, }" << Pairs{{"id", "X"}, {"name", "Y,"}};
    QTest::newRow("piece before any key is ignored") << "{ stray, id:X }" << Pairs{{"id", "X"}};
    QTest::newRow("later key replaces") << "{ id:X, id:Y }" << Pairs{{"id", "Y"}};
    QTest::newRow("braces only") << "{}" << Pairs{};
}

void TestProjectQueryParsers::destinationPairs()
{
    using Pairs = QMap<QString, QString>;
    QFETCH(QString, line);
    QFETCH(Pairs, pairs);
    // The whole map is compared, so any extra or missing key fails the row.
    QCOMPARE(parseDestinationPairs(line), pairs);
}

// Seven braced lines give four destinations. The line without an id and the line without a name
// are dropped, while the line without a platform is kept. Index 2 is therefore D4 and index 3 is
// E5.
void TestProjectQueryParsers::destinationFields()
{
    const QString text
            = "Available destinations:\n"
              "{ platform:iOS Simulator, id:A1, OS:18.4, name:iPhone 16 }\n"
              "{ id:B2, name:No Platform }\n"
              "{ platform:iOS, name:No Identifier }\n"
              "{ platform:iOS, id:C3 }\n"
              "Ineligible destinations:\n"
              "{ platform:iOS, arch:arm64, id:D4, name:Locked, error:Unlock it, then retry. }\n"
              "{ platform:iOS, id:E5, name:No Reason }\n";
    const QList<RunDestination> destinations = parseDestinations(text);
    QCOMPARE(destinations.size(), 4);
    QCOMPARE(destinations.at(0).operatingSystem, "18.4");
    // There is no arch key on this line, so architecture stays empty rather than defaulting.
    QCOMPARE(destinations.at(0).architecture, std::nullopt);
    // A missing platform becomes "Unknown" in the field, but no platform entry is added to
    // properties.
    QCOMPARE(destinations.at(1).platform, "Unknown");
    QCOMPARE(destinations.at(1).properties.contains("platform"), false);
    // The error value becomes ineligibilityReason and also stays in properties. An ineligible line
    // without one leaves the reason empty.
    QCOMPARE(destinations.at(2).ineligibilityReason, "Unlock it,then retry.");
    QCOMPARE(destinations.at(2).properties.value("error"), "Unlock it,then retry.");
    QCOMPARE(destinations.at(3).ineligibilityReason, std::nullopt);
}

// A1 is listed first as ineligible and then as available; the first listing wins, so it stays
// ineligible. The third line reuses A1 under another platform and is kept, which makes two
// entries: identity is platform plus id.
void TestProjectQueryParsers::destinationListedTwiceKeepsTheFirst()
{
    const QString text = "Ineligible destinations:\n"
                         "{ platform:iOS Simulator, id:A1, OS:18.4, name:iPhone 16, error:busy }\n"
                         "Available destinations:\n"
                         "{ platform:iOS Simulator, id:A1, OS:18.4, name:iPhone 16 }\n"
                         "{ platform:iOS, id:A1, name:Same identifier, other platform }\n";
    const QList<RunDestination> destinations = parseDestinations(text);
    QCOMPARE(destinations.size(), 2);
    QVERIFY(!destinations.first().isEligible);
    QCOMPARE(destinations.last().platform, "iOS");
}

QS_REGISTER_TEST(TestProjectQueryParsers);
#include "tst_ProjectQueryParsers.moc"

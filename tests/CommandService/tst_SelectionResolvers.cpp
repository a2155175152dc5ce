/*
 * Checks the SelectionResolvers free functions, which turn an optional user reference into one
 * stored configuration, Xcode installation, scheme, run destination or build configuration, or
 * into a ServiceError with a code, a message and suggestions. Helpers in the anonymous namespace
 * build snapshots, installations and destinations from fixtures, so each slot controls exactly
 * what the resolver sees. Most slots are data-driven: a _data slot adds rows and the matching slot
 * fetches them and compares either the chosen item or the whole error. resolveXcode is awaited
 * through QS_AWAIT and also takes a discovery service for paths outside the given list; the other
 * resolvers return their result directly.
 */
#include "Commands/SelectionResolvers.h"
#include "Models/JsonTextForms.h"
#include "Services/ConfigurationStoreSnapshot.h"
#include "support/ConfigurationFixtures.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QDir>
#include <QTest>

using namespace SelectionResolvers;

namespace {

// Builds a snapshot with one fixture configuration per name, in the given order, so tests can
// refer to them by index; activeIndex, when given, must be a valid index and marks that
// configuration active, otherwise no active ID is set.
ConfigurationStoreSnapshot snapshotOf(const QStringList &names,
                                      std::optional<qsizetype> activeIndex = std::nullopt)
{
    ConfigurationStoreSnapshot snapshot;
    for (const QString &name : names)
        snapshot.configurations.append(ConfigurationFixtures::configuration(name));
    if (activeIndex)
        snapshot.activeConfigurationID = snapshot.configurations.at(*activeIndex).id;
    return snapshot;
}

// Replaces the stored copy at index rather than editing through at(), which returns a const
// reference, so the snapshot itself sees the new name while the ID stays the same.
void renameStoredAt(ConfigurationStoreSnapshot &snapshot, qsizetype index, const QString &name)
{
    RunnerConfiguration renamed = snapshot.configurations.at(index);
    renamed.name = name;
    snapshot.configurations.replace(index, renamed);
}

// Builds the expected form of a not-found suggestion for a configuration, its formatted UUID, one
// space, then its name.
QString suggestion(const RunnerConfiguration &configuration)
{
    return Json::formatUuid(configuration.id) + QLatin1Char(' ') + configuration.name;
}

// Builds an installation whose developer directory lies under Contents/Developer of appPath and
// whose build version is fixed, so only the path, version and current flag vary between tests.
XcodeInstallation xcodeAt(const QString &appPath, const QString &version, bool isCurrent = false)
{
    return XcodeInstallation{appPath,
                             appPath + QStringLiteral("/Contents/Developer"),
                             version,
                             QStringLiteral("16F6"),
                             isCurrent};
}

// Starts from the simulator fixture and overrides only the platform, so tests can mix simulators
// with a macOS destination.
RunDestination listedDestination(const QString &identifier,
                                 const QString &name,
                                 const QString &platform = QStringLiteral("iOS Simulator"))
{
    RunDestination d = ConfigurationFixtures::simulator(identifier, name);
    d.platform = platform;
    return d;
}

// Gives resolveXcode a discovery service rooted at a path that does not exist; the tests that use
// it pass their installations as the list and expect results drawn from it.
XcodeDiscoveryService nowhere()
{
    return XcodeDiscoveryService(SystemPaths(QStringLiteral("/nonexistent")), std::nullopt);
}

} // namespace

// Each slot ending in _data supplies rows to the slot of the same name without that suffix,
// following QtTest's convention; the rest run once.
class TestSelectionResolvers : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void configurationByTrimmedNameIgnoringCase();
    void configurationByUuidBeforeName();
    void namesEqual_data();
    void namesEqual();
    void configurationAmbiguousByName();
    void configurationNotFoundSuggestsClosest();
    void configurationNotFoundWithoutConfigurations();
    void configurationDefaultIsTheActiveOne();
    void editDistance_data();
    void editDistance();
    void xcodeWithoutReference_data();
    void xcodeWithoutReference();
    void xcodeByReference_data();
    void xcodeByReference();
    void xcodeAmbiguousByName();
    void xcodeNotDiscoveredIsInspected();
    void enclosingApplication_data();
    void enclosingApplication();
    void scheme_data();
    void scheme();
    void destination_data();
    void destination();
    void buildConfiguration_data();
    void buildConfiguration();
};

void TestSelectionResolvers::configurationByTrimmedNameIgnoringCase()
{
    const ConfigurationStoreSnapshot snapshot
            = snapshotOf({QStringLiteral("nightly"), QStringLiteral("Release")});
    // Leading and trailing whitespace, including the newline, is dropped and case is ignored, so
    // this finds the first configuration, stored as lowercase.
    const auto found = resolveConfiguration(QStringLiteral("  Nightly \n"), snapshot);
    QVERIFY_EXPECTED(found);
    QCOMPARE(found->id, snapshot.configurations.at(0).id);
}

void TestSelectionResolvers::namesEqual_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("equal");
    // Rows compare composed and decomposed spellings of one letter; matches in both directions and
    // in capitals must hold, while a different accent or a missing accent must not match.
    QTest::newRow("decomposed finds composed") << u"Caf\u00E9"_qs << u"Cafe\u0301"_qs << true;
    QTest::newRow("composed finds decomposed") << u"Cafe\u0301"_qs << u"Caf\u00E9"_qs << true;
    QTest::newRow("decomposed in capitals") << u"Caf\u00E9"_qs << u"CAFE\u0301"_qs << true;
    QTest::newRow("Hangul syllable and its jamo")
            << u"\uD55C"_qs << u"\u1112\u1161\u11AB"_qs << true;
    QTest::newRow("another accent") << u"Caf\u00E9"_qs << u"Cafe\u0300"_qs << false;
    QTest::newRow("the accent missing") << u"Caf\u00E9"_qs << u"Cafe"_qs << false;
}

void TestSelectionResolvers::namesEqual()
{
    QFETCH(QString, stored);
    QFETCH(QString, reference);
    QFETCH(bool, equal);
    // Checks namesEqual directly, then the same outcome through resolveConfiguration, with another
    // configuration placed first so a match must come from the name and not from position.
    QCOMPARE(SelectionResolvers::namesEqual(stored, reference), equal);
    const auto found = resolveConfiguration(reference, snapshotOf({u"Other"_qs, stored}));
    QCOMPARE(found.has_value(), equal);
    if (equal)
        QCOMPARE(found->name, stored);
}

void TestSelectionResolvers::configurationByUuidBeforeName()
{
    ConfigurationStoreSnapshot snapshot
            = snapshotOf({QStringLiteral("App"), QStringLiteral("app")});
    // A configuration named like another's UUID: the UUID wins.
    renameStoredAt(snapshot, 0, Json::formatUuid(snapshot.configurations.at(1).id));
    // The reference is the lowercase form of configuration 1's formatted UUID, so UUID matching
    // must ignore case, and it must win even though configuration 0 is named with that same UUID.
    const auto found = resolveConfiguration(
            Json::formatUuid(snapshot.configurations.at(1).id).toLower(), snapshot);
    QVERIFY_EXPECTED(found);
    QCOMPARE(found->id, snapshot.configurations.at(1).id);

    // A UUID of no configuration is taken as a name.
    const QString unknown = Json::formatUuid(QUuid::createUuid());
    renameStoredAt(snapshot, 0, unknown);
    const auto byName = resolveConfiguration(unknown, snapshot);
    QVERIFY_EXPECTED(byName);
    QCOMPARE(byName->id, snapshot.configurations.at(0).id);
}

void TestSelectionResolvers::configurationAmbiguousByName()
{
    const ConfigurationStoreSnapshot snapshot
            = snapshotOf({QStringLiteral("App"), QStringLiteral("Other"), QStringLiteral("app")});
    // "APP" matches "App" and "app" ignoring case, but not "Other"; with two matches the error
    // lists their UUIDs in stored order, indices 0 and 2.
    const auto found = resolveConfiguration(QStringLiteral("APP"), snapshot);
    QVERIFY(!found);
    QCOMPARE(found.error().code, QStringLiteral("ambiguous_selection"));
    QCOMPARE(found.error().message,
             QStringLiteral("More than one configuration is named 'APP'. Use its UUID."));
    QCOMPARE(found.error().suggestions,
             QStringList({Json::formatUuid(snapshot.configurations.at(0).id),
                          Json::formatUuid(snapshot.configurations.at(2).id)}));
}

void TestSelectionResolvers::configurationNotFoundSuggestsClosest()
{
    const ConfigurationStoreSnapshot snapshot = snapshotOf({QStringLiteral("gamma"),
                                                            QStringLiteral("alps"),
                                                            QStringLiteral("alpaca"),
                                                            QStringLiteral("alpha")});
    // Worked example against the trimmed "alpa": alps and alpha are one edit away, alpaca two and
    // gamma three.
    const auto found = resolveConfiguration(QStringLiteral(" alpa "), snapshot);
    QVERIFY(!found);
    QCOMPARE(found.error().code, QStringLiteral("configuration_not_found"));
    QCOMPARE(found.error().message, QStringLiteral("No Quillstem configuration matches 'alpa'."));
    const ConfigurationList &c = snapshot.configurations;
    // The expected order puts alpha, stored fourth, before alps, stored second, so ties at
    // distance 1 are not broken by stored order; alpaca follows at distance 2, and gamma at
    // distance 3 is left out.
    QCOMPARE(found.error().suggestions,
             QStringList({suggestion(c.at(3)), suggestion(c.at(1)), suggestion(c.at(2))}));
}

void TestSelectionResolvers::configurationNotFoundWithoutConfigurations()
{
    // An empty snapshot gives the not-found code with no suggestions, rather than an error from
    // computing distances over nothing.
    const auto found = resolveConfiguration(QStringLiteral("x"), ConfigurationStoreSnapshot{});
    QVERIFY(!found);
    QCOMPARE(found.error().code, QStringLiteral("configuration_not_found"));
    QVERIFY(found.error().suggestions.isEmpty());
}

void TestSelectionResolvers::configurationDefaultIsTheActiveOne()
{
    // Both a missing reference and one of only whitespace must be treated as no reference at all.
    for (const std::optional<QString> &reference :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral(" \t\n"))}) {
        // Even a single stored configuration is not chosen without an active ID; unlike Xcode,
        // scheme and destination, there is no "the only one" fallback here.
        const auto none = resolveConfiguration(reference, snapshotOf({QStringLiteral("App")}));
        QVERIFY(!none);
        QCOMPARE(none.error(),
                 (ServiceError{QStringLiteral("no_active_configuration"),
                               QStringLiteral("Quillstem has no active configuration."),
                               {QStringLiteral("Create one with 'quillstem config create' or in "
                                               "Quillstem settings.")}}));
        const ConfigurationStoreSnapshot snapshot
                = snapshotOf({QStringLiteral("A"), QStringLiteral("B")}, 1);
        const auto active = resolveConfiguration(reference, snapshot);
        QVERIFY_EXPECTED(active);
        QCOMPARE(active->id, snapshot.configurations.at(1).id);
    }
}

void TestSelectionResolvers::editDistance_data()
{
    QTest::addColumn<QString>("lhs");
    QTest::addColumn<QString>("rhs");
    QTest::addColumn<qsizetype>("distance");
    // Worked example: "flaw" to "lawn" drops the leading f and appends n, two edits; with one side
    // empty the distance is the other side's length.
    QTest::newRow("flaw, lawn") << "flaw"
                                << "lawn" << qsizetype(2);
    QTest::newRow("empty, abc") << ""
                                << "abc" << qsizetype(3);
    QTest::newRow("abc, empty") << "abc"
                                << "" << qsizetype(3);
    QTest::newRow("equal") << "Nightly"
                           << "Nightly" << qsizetype(0);
    // The thumbs-up and its skin-tone modifier must count as one character, so turning it into "b"
    // is a single substitution, not two or more code-unit edits.
    QTest::newRow("an emoji with a modifier is one character")
            << QStringLiteral("a\U0001F44D\U0001F3FD") << QStringLiteral("ab") << qsizetype(1);
    // Composed and decomposed spellings must give 0, so distances are taken after the same
    // normalization that namesEqual uses.
    QTest::newRow("composed and decomposed letters are equal")
            << QStringLiteral("caf\u00E9") << QStringLiteral("cafe\u0301") << qsizetype(0);
}

void TestSelectionResolvers::editDistance()
{
    QFETCH(QString, lhs);
    QFETCH(QString, rhs);
    QFETCH(qsizetype, distance);
    QCOMPARE(SelectionResolvers::editDistance(lhs, rhs), distance);
}

void TestSelectionResolvers::xcodeWithoutReference_data()
{
    // chosen is an index into installations, or -1 when resolveXcode must fail as ambiguous.
    QTest::addColumn<QList<XcodeInstallation>>("installations");
    QTest::addColumn<int>("chosen");
    const XcodeInstallation a
            = xcodeAt(QStringLiteral("/Applications/Xcode.app"), QStringLiteral("16.4"));
    const XcodeInstallation b
            = xcodeAt(QStringLiteral("/Applications/Xcode-beta.app"), QStringLiteral("26.0"));
    // Only the copy in the first row is current; row "two, neither current" uses the original b,
    // so no installation there is current.
    XcodeInstallation current = b;
    current.isCurrent = true;
    QTest::newRow("the current one") << QList<XcodeInstallation>{a, current} << 1;
    QTest::newRow("the only one") << QList<XcodeInstallation>{a} << 0;
    QTest::newRow("two, neither current") << QList<XcodeInstallation>{a, b} << -1;
    QTest::newRow("none") << QList<XcodeInstallation>{} << -1;
}

void TestSelectionResolvers::xcodeWithoutReference()
{
    QFETCH(QList<XcodeInstallation>, installations);
    QFETCH(int, chosen);
    // A reference of only spaces is treated as none, so the resolver has to pick by itself: the
    // current installation first, otherwise the single one, otherwise fail.
    QS_AWAIT(result, resolveXcode(QStringLiteral("  "), installations, nowhere()));
    if (chosen >= 0) {
        QVERIFY_EXPECTED(result);
        QCOMPARE(*result, installations.at(chosen));
        return;
    }
    QVERIFY(!result);
    QCOMPARE(result.error().code, QStringLiteral("ambiguous_selection"));
    QCOMPARE(result.error().message,
             QStringLiteral("Quillstem could not choose an Xcode installation."));
    // Builds the expected suggestions as "display name: application path" for every installation
    // in list order, so the row with no installations expects an empty list.
    QStringList suggestions;
    for (const XcodeInstallation &installation : installations)
        suggestions.append(installation.displayName() + QStringLiteral(": ")
                           + installation.appPath);
    QCOMPARE(result.error().suggestions, suggestions);
}

void TestSelectionResolvers::xcodeByReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("chosen");
    QTest::newRow("application path") << "/Applications/Xcode.app" << 0;
    // Surrounding spaces, a ".", a "Tools/.." detour and a trailing slash must all be removed
    // before the path is compared, so this still picks the first installation.
    QTest::newRow("application path, unstandardized")
            << " /Applications/./Tools/../Xcode.app/ " << 0;
    QTest::newRow("developer directory") << "/Applications/Xcode-beta.app/Contents/Developer" << 1;
    // Matches the display name ignoring case; the suggestions below show that the display name is
    // the application name followed by the version.
    QTest::newRow("display name, other case") << "xcode 16.4" << 0;
    // Matches the application's base name without ".app", ignoring case.
    QTest::newRow("application name") << "xcode-beta" << 1;
    QTest::newRow("nothing") << "Xcode 99" << -1;
}

void TestSelectionResolvers::xcodeByReference()
{
    QFETCH(QString, reference);
    QFETCH(int, chosen);
    // The first installation is current, but a reference that names the second one must still pick
    // it, so being current only matters when no reference is given.
    const QList<XcodeInstallation> installations{
            xcodeAt(QStringLiteral("/Applications/Xcode.app"), QStringLiteral("16.4"), true),
            xcodeAt(QStringLiteral("/Applications/Xcode-beta.app"), QStringLiteral("26.0"))};
    QS_AWAIT(result, resolveXcode(reference, installations, nowhere()));
    if (chosen >= 0) {
        QVERIFY_EXPECTED(result);
        QCOMPARE(*result, installations.at(chosen));
        return;
    }
    QVERIFY(!result);
    QCOMPARE(result.error().code, QStringLiteral("xcode_not_found"));
    // The message quotes the reference as given, and the suggestions list every installation as
    // "display name: path".
    QCOMPARE(result.error().message, QStringLiteral("No Xcode installation matches 'Xcode 99'."));
    QCOMPARE(result.error().suggestions,
             QStringList({QStringLiteral("Xcode 16.4: /Applications/Xcode.app"),
                          QStringLiteral("Xcode-beta 26.0: /Applications/Xcode-beta.app")}));
}

void TestSelectionResolvers::xcodeAmbiguousByName()
{
    // One by its display name, the other by its application name: both fit, neither wins.
    const QList<XcodeInstallation> installations{
            xcodeAt(QStringLiteral("/Applications/Xcode.app"), QString()),
            xcodeAt(QStringLiteral("/Volumes/X/Xcode.app"), QStringLiteral("16.4"))};
    QS_AWAIT(result, resolveXcode(QStringLiteral("Xcode"), installations, nowhere()));
    QVERIFY(!result);
    QCOMPARE(result.error().code, QStringLiteral("ambiguous_selection"));
    QCOMPARE(result.error().message,
             QStringLiteral("More than one Xcode installation matches 'Xcode'."));
    // For ambiguity by name the suggestions are bare application paths in list order, unlike the
    // "name: path" form used when nothing matches or none could be chosen.
    QCOMPARE(result.error().suggestions,
             QStringList({QStringLiteral("/Applications/Xcode.app"),
                          QStringLiteral("/Volumes/X/Xcode.app")}));
}

void TestSelectionResolvers::xcodeNotDiscoveredIsInspected()
{
    // StandinRoot supplies a scratch root whose pathOf maps absolute-looking paths inside it;
    // isValid must hold before any path is built.
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    const QString elsewhere = root.pathOf(QStringLiteral("/Volumes/External/Xcode_15.4.app"));
    // Creates an Xcode bundle on disk at a path the discovery service's usual locations do not
    // cover, so it can only be found by inspecting the given path.
    QVERIFY(root.makeXcode(elsewhere, QStringLiteral("15.4"), QStringLiteral("15F31d")));
    const XcodeDiscoveryService discovery(root.systemPaths(), std::nullopt);

    for (const QString &reference :
         {elsewhere, elsewhere + QStringLiteral("/Contents/Developer")}) {
        // The installation list is empty, so a match can only come from the discovery service
        // reading the bundle, whether given its application path or its developer directory.
        QS_AWAIT(result, resolveXcode(reference, {}, discovery));
        QVERIFY_EXPECTED(result);
        QCOMPARE(result->appPath, elsewhere);
        QCOMPARE(result->version, QStringLiteral("15.4"));
        // An inspected installation must not be marked current, even when it is the only result.
        QVERIFY(!result->isCurrent);
    }
    // Not an Xcode: nothing to inspect, not found.
    QS_AWAIT(missing,
             resolveXcode(root.pathOf(QStringLiteral("/Applications/Nothing.app")), {}, discovery));
    QVERIFY(!missing);
    QCOMPARE(missing.error().code, QStringLiteral("xcode_not_found"));
}

void TestSelectionResolvers::enclosingApplication_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("application");
    // The ".app" suffix matches in any case, and the path is returned unchanged with that case.
    QTest::newRow("an application") << "/A/Xcode.app"
                                    << "/A/Xcode.app";
    QTest::newRow("extension in capitals") << "/A/Xcode.APP"
                                           << "/A/Xcode.APP";
    QTest::newRow("its developer directory") << "/A/Xcode.app/Contents/Developer"
                                             << "/A/Xcode.app";
    // "Contents/Developer" must match with exact case; a lowercase "developer" gives no
    // application.
    QTest::newRow("developer in other case") << "/A/Xcode.app/Contents/developer"
                                             << "";
    // A developer directory only counts when its parent bundle ends in ".app".
    QTest::newRow("developer of no application") << "/A/Xcode/Contents/Developer"
                                                 << "";
    QTest::newRow("a folder") << "/A/Xcode"
                              << "";
}

void TestSelectionResolvers::enclosingApplication()
{
    QFETCH(QString, path);
    QFETCH(QString, application);
    // A missing result is compared as an empty string, matching the empty expected value in the
    // rows that find nothing.
    QCOMPARE(enclosingXcodeApplicationPath(path).value_or(QString()), application);
}

void TestSelectionResolvers::scheme_data()
{
    QTest::addColumn<QString>("reference");
    // chosen is the expected scheme when code is empty; otherwise code is the expected error code.
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("code");
    const QStringList appAndTests{QStringLiteral("App"), QStringLiteral("AppTests")};
    QTest::newRow("no reference, the only one")
            << "" << QStringList{QStringLiteral("Tool")} << "Tool"
            << "";
    // With no reference and several schemes, the one named like the container passed below,
    // App.xcodeproj, is chosen.
    QTest::newRow("no reference, named like the container") << "" << appAndTests << "App"
                                                            << "";
    QTest::newRow("no reference, none named like it")
            << "" << QStringList{QStringLiteral("One"), QStringLiteral("Two")} << ""
            << "ambiguous_selection";
    QTest::newRow("no reference, none at all") << "" << QStringList{} << ""
                                               << "ambiguous_selection";
    QTest::newRow("by name, other case") << " apptests " << appAndTests << "AppTests"
                                         << "";
    // Two schemes that differ only in case both fit "app"; the expected code is scheme_not_found,
    // not ambiguous_selection, so a case-insensitive tie counts as no match.
    QTest::newRow("two equal ignoring case")
            << "app" << QStringList{QStringLiteral("App"), QStringLiteral("APP")} << ""
            << "scheme_not_found";
    QTest::newRow("no such scheme") << "Other" << appAndTests << ""
                                    << "scheme_not_found";
}

void TestSelectionResolvers::scheme()
{
    QFETCH(QString, reference);
    QFETCH(QStringList, schemes);
    QFETCH(QString, chosen);
    QFETCH(QString, code);
    // An empty row value stands for no reference at all, so the optional is left empty.
    const auto result = resolveScheme(reference.isEmpty() ? std::nullopt : std::optional(reference),
                                      schemes,
                                      QStringLiteral("/P/App.xcodeproj"));
    if (code.isEmpty()) {
        QVERIFY_EXPECTED(result);
        QCOMPARE(*result, chosen);
        return;
    }
    QVERIFY(!result);
    QCOMPARE(result.error().code, code);
    // Every scheme error lists all schemes, in the given order, as suggestions.
    QCOMPARE(result.error().suggestions, schemes);
    // The not-found message quotes the trimmed reference; the ambiguous message is fixed.
    QCOMPARE(result.error().message,
             code == QLatin1String("scheme_not_found")
                     ? QStringLiteral("No scheme matches '%1'.").arg(reference.trimmed())
                     : QStringLiteral("Quillstem could not choose a scheme."));
}

void TestSelectionResolvers::destination_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QList<RunDestination>>("destinations");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("suggestions");
    const RunDestination phone
            = listedDestination(QStringLiteral("A1"), QStringLiteral("iPhone 16"));
    // This destination's name equals the identifier of phone, to test a reference that fits one by
    // identifier and another by name.
    const RunDestination pad = listedDestination(QStringLiteral("B2"), QStringLiteral("A1"));
    const RunDestination mac = listedDestination(
            QStringLiteral("M1"), QStringLiteral("My Mac"), QStringLiteral("macOS"));
    const QList<RunDestination> all{phone, pad, mac};
    // Expected form of each listed destination: name, a colon, identifier and platform in
    // brackets.
    const QStringList listed{QStringLiteral("iPhone 16: A1 [iOS Simulator]"),
                             QStringLiteral("A1: B2 [iOS Simulator]"),
                             QStringLiteral("My Mac: M1 [macOS]")};
    QTest::newRow("no reference, the only one") << "" << QList<RunDestination>{mac} << 0 << ""
                                                << "" << QStringList{};
    QTest::newRow("no reference, several") << "" << all << -1 << "ambiguous_selection"
                                           << "Quillstem could not choose a destination." << listed;
    QTest::newRow("no reference, none")
            << "" << QList<RunDestination>{} << -1 << "ambiguous_selection"
            << "Quillstem could not choose a destination." << QStringList{};
    // A reference of the form "platform|identifier" picks the destination with both values.
    QTest::newRow("identity") << "macOS|M1" << all << 2 << ""
                              << "" << QStringList{};
    QTest::newRow("identifier") << "B2" << all << 1 << ""
                                << "" << QStringList{};
    // Names are trimmed and compared ignoring case, so " my mac " picks the macOS destination.
    QTest::newRow("name, other case") << " my mac " << all << 2 << ""
                                      << "" << QStringList{};
    // "A1" is phone's identifier and pad's name, so neither wins; the suggestions give each
    // match's identifier and platform.
    QTest::newRow("identifier of one, name of another")
            << "A1" << all << -1 << "ambiguous_selection"
            << "More than one destination is named 'A1'. Use its identifier."
            << QStringList{QStringLiteral("A1 [iOS Simulator]"),
                           QStringLiteral("B2 [iOS Simulator]")};
    // Identifiers are compared with exact case, so "m1" finds nothing and the error lists all
    // destinations.
    QTest::newRow("identifier in other case is no match")
            << "m1" << all << -1 << "destination_not_found"
            << "No runnable destination matches 'm1'." << listed;
}

void TestSelectionResolvers::destination()
{
    QFETCH(QString, reference);
    QFETCH(QList<RunDestination>, destinations);
    QFETCH(int, chosen);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QStringList, suggestions);
    const auto result = resolveDestination(
            reference.isEmpty() ? std::nullopt : std::optional(reference), destinations);
    if (chosen >= 0) {
        QVERIFY_EXPECTED(result);
        QCOMPARE(*result, destinations.at(chosen));
        return;
    }
    QVERIFY(!result);
    // Compares the whole ServiceError, so code, message and suggestions must all match the row at
    // once.
    QCOMPARE(result.error(), (ServiceError{code, message, suggestions}));
}

void TestSelectionResolvers::buildConfiguration_data()
{
    QTest::addColumn<QString>("reference");
    // chosen is the expected configuration, or empty when resolution must fail.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("chosen");
    const QStringList releaseAndDebug{QStringLiteral("Release"), QStringLiteral("Debug")};
    // With only a lowercase "debug" listed, "Release" is chosen, while a listed "Debug" in the
    // next row is chosen; so the Debug default needs that exact case.
    QTest::newRow("Release and debug, no reference")
            << "" << QStringList{QStringLiteral("Release"), QStringLiteral("debug")} << "Release";
    QTest::newRow("Release and Debug, no reference") << "" << releaseAndDebug << "Debug";
    // With nothing listed, "Debug" is returned even though it is not in the list.
    QTest::newRow("empty list") << "" << QStringList{} << "Debug";
    QTest::newRow("RELEASE") << "RELEASE" << releaseAndDebug << "Release";
    // Unlike schemes, two names equal ignoring case are no error here: the first listed, "Beta",
    // is chosen.
    QTest::newRow("first of two equal ignoring case")
            << "beta" << QStringList{QStringLiteral("Beta"), QStringLiteral("BETA")} << "Beta";
    QTest::newRow("not listed") << "Profile" << releaseAndDebug << "";
}

void TestSelectionResolvers::buildConfiguration()
{
    QFETCH(QString, reference);
    QFETCH(QStringList, listed);
    QFETCH(QString, chosen);
    const auto result = resolveBuildConfiguration(
            reference.isEmpty() ? std::nullopt : std::optional(reference), listed);
    if (!chosen.isEmpty()) {
        QVERIFY_EXPECTED(result);
        QCOMPARE(*result, chosen);
        return;
    }
    QVERIFY(!result);
    // The message names 'Profile' because it is the reference of the only failing row; the
    // suggestions are the listed configurations unchanged.
    QCOMPARE(result.error(),
             (ServiceError{QStringLiteral("build_configuration_not_found"),
                           QStringLiteral("No build configuration matches 'Profile'."),
                           listed}));
}

// Registers the class with the shared test main; the moc include that follows is needed because a
// Q_OBJECT class is declared in this source file.
QS_REGISTER_TEST(TestSelectionResolvers);
#include "tst_SelectionResolvers.moc"

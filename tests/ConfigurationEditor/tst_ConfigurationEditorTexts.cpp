/*
 * Checks the configuration editor's plain text helpers against fixed inputs: the name proposed for
 * a copy, the launch-options summary, the inherited scheme settings summary, and the destination
 * and signing summaries. Each data-driven slot pairs an X_data function with a slot X. The data
 * function declares columns and adds rows. The slot fetches the same column names with QFETCH and
 * compares one helper call with the expected string, so a column renamed in one half must be
 * renamed in the other. Every helper takes plain values, so no window, store or event loop is
 * involved.
 */
#include "EditorSamples.h"
#include "ViewModels/Configuration/ConfigurationEditorTexts.h"
#include "support/TestMain.h"

#include <QTest>

using namespace ConfigurationEditorTexts;

// Registers std::optional<qsizetype> with Qt's meta-type system. QTest::addColumn and QFETCH need
// this to carry the optional environment-variable count.
Q_DECLARE_METATYPE(std::optional<qsizetype>)

// Copy names and the one-line summaries under the form's sections.
class TestConfigurationEditorTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test function. A slot whose name ends in _data supplies
    // the rows for the slot of the same name without it, which then runs once per row.
    void copyName_data();
    void copyName();
    void launchOptions_data();
    void launchOptions();
    void inheritedSettings_data();
    void inheritedSettings();
    void destinationAndSigning();
};

void TestConfigurationEditorTexts::copyName_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("copy");

    // The base name itself is taken, so the first free candidate is the base plus " Copy", with no
    // number.
    QTest::newRow("first copy") << QStringLiteral("Alpha") << QStringList{QStringLiteral("Alpha")}
                                << QStringLiteral("Alpha Copy");
    // "Alpha Copy" and "Alpha Copy 2" are both taken, so numbering continues at 3.
    QTest::newRow("third copy") << QStringLiteral("Alpha")
                                << QStringList{QStringLiteral("Alpha"),
                                               QStringLiteral("Alpha Copy"),
                                               QStringLiteral("Alpha Copy 2")}
                                << QStringLiteral("Alpha Copy 3");
    // The lowest free number is taken, not one past the highest. With "Alpha Copy" and "Alpha Copy
    // 3" present, 2 is chosen.
    QTest::newRow("a gap is filled")
            << QStringLiteral("Alpha")
            << QStringList{QStringLiteral("Alpha Copy"), QStringLiteral("Alpha Copy 3")}
            << QStringLiteral("Alpha Copy 2");
    // Existing names are compared case-sensitively, so "alpha copy" does not block "Alpha Copy".
    QTest::newRow("case counts") << QStringLiteral("Alpha")
                                 << QStringList{QStringLiteral("alpha copy")}
                                 << QStringLiteral("Alpha Copy");
    // Leading and trailing white space, the newline included, is dropped from the base before the
    // suffix is added.
    QTest::newRow("base trimmed") << QStringLiteral("  Alpha \n") << QStringList{}
                                  << QStringLiteral("Alpha Copy");
    // A base that is blank after trimming falls back to a default name, which then takes the usual
    // suffix.
    QTest::newRow("blank base") << QStringLiteral(" \t") << QStringList{}
                                << QStringLiteral("Untitled Configuration Copy");
}

void TestConfigurationEditorTexts::copyName()
{
    QFETCH(QString, base);
    QFETCH(QStringList, existing);
    QFETCH(QString, copy);
    QCOMPARE(uniqueCopyName(base, existing), copy);
}

void TestConfigurationEditorTexts::launchOptions_data()
{
    // The columns follow the brace order of the struct built at the call in launchOptions:
    // inherits, argument count, optional variable count and the removes-app flag.
    QTest::addColumn<bool>("inherits");
    QTest::addColumn<qsizetype>("arguments");
    QTest::addColumn<std::optional<qsizetype>>("variables");
    QTest::addColumn<bool>("removesApp");
    QTest::addColumn<QString>("summary");

    // An empty optional is the unreadable environment that the rows below name. For it the summary
    // shows a KEY=VALUE hint instead of any count.
    const std::optional<qsizetype> unreadable;
    // With inheritance on and every count zero, the inheritance part is followed by a fixed "no
    // overrides" part.
    QTest::newRow("nothing") << true << qsizetype(0) << std::optional<qsizetype>(0) << false
                             << QStringLiteral("Inherits from scheme · no overrides");
    // Parts are joined with " · " in a fixed order: inheritance, arguments, variables, removal. A
    // count of 1 takes the singular noun.
    QTest::newRow("everything")
            << false << qsizetype(1) << std::optional<qsizetype>(3) << true
            << QStringLiteral(
                       "Scheme settings off · 1 argument · 3 variables · removes Simulator app");
    QTest::newRow("two arguments and the uninstall")
            << true << qsizetype(2) << std::optional<qsizetype>(0) << true
            << QStringLiteral("Inherits from scheme · 2 arguments · removes Simulator app");
    QTest::newRow("one variable") << true << qsizetype(0) << std::optional<qsizetype>(1) << false
                                  << QStringLiteral("Inherits from scheme · 1 variable");
    QTest::newRow("only the uninstall")
            << true << qsizetype(0) << std::optional<qsizetype>(0) << true
            << QStringLiteral("Inherits from scheme · removes Simulator app");
    // Four arguments are given, yet neither the argument count nor a variable count appears. The
    // unreadable environment replaces both with the hint.
    QTest::newRow("unreadable environment hides the count")
            << true << qsizetype(4) << unreadable << false
            << QStringLiteral("Inherits from scheme · environment needs KEY=VALUE");
    // The removal part still follows the hint, so only the counts are suppressed.
    QTest::newRow("unreadable environment and the uninstall")
            << false << qsizetype(0) << unreadable << true
            << QStringLiteral(
                       "Scheme settings off · environment needs KEY=VALUE · removes Simulator app");
    // Counts are written without digit grouping, as 12345 rather than 12,345.
    QTest::newRow("large counts without grouping")
            << true << qsizetype(12345) << std::optional<qsizetype>(0) << false
            << QStringLiteral("Inherits from scheme · 12345 arguments");
}

void TestConfigurationEditorTexts::launchOptions()
{
    QFETCH(bool, inherits);
    QFETCH(qsizetype, arguments);
    QFETCH(std::optional<qsizetype>, variables);
    QFETCH(bool, removesApp);
    QFETCH(QString, summary);
    QCOMPARE(launchOptionsSummary({inherits, arguments, variables, removesApp}), summary);
}

void TestConfigurationEditorTexts::inheritedSettings_data()
{
    QTest::addColumn<bool>("inherits");
    QTest::addColumn<LaunchSettings>("settings");
    QTest::addColumn<QString>("summary");

    const QUrl file = QUrl::fromLocalFile(
            QStringLiteral("/Projects/App/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme"));
    // When inheritance is off, the message ignores the settings, even though they hold an argument
    // and a file.
    QTest::newRow("disabled") << false << LaunchSettings{{QStringLiteral("-a")}, {}, file}
                              << QStringLiteral("Scheme launch settings are disabled.");
    // LaunchSettings::empty() gives the "nothing readable was found" message, unlike settings that
    // carry the file.
    QTest::newRow("no file") << true << LaunchSettings::empty()
                             << QStringLiteral("No readable scheme launch settings were found.");
    QTest::newRow("one of each")
            << true
            << LaunchSettings{{QStringLiteral("-a")},
                              {{QStringLiteral("A"), QStringLiteral("1")}},
                              file}
            << QStringLiteral("Inheriting 1 argument and 1 environment variable from the scheme.");
    // A file with empty lists still counts as found, and its counts read 0 with the plural nouns.
    QTest::newRow("a file with nothing")
            << true << LaunchSettings{{}, {}, file}
            << QStringLiteral(
                       "Inheriting 0 arguments and 0 environment variables from the scheme.");
}

void TestConfigurationEditorTexts::inheritedSettings()
{
    QFETCH(bool, inherits);
    QFETCH(LaunchSettings, settings);
    QFETCH(QString, summary);
    QCOMPARE(inheritedLaunchSettingsSummary(inherits, settings), summary);
}

void TestConfigurationEditorTexts::destinationAndSigning()
{
    // With no destination and no unavailable flag, the summary is an empty string rather than
    // placeholder text.
    QCOMPARE(destinationSummary(std::nullopt, false), QString());
    QCOMPARE(destinationSummary(EditorSamples::simulator(), false),
             QStringLiteral("iOS Simulator · 18.5 · arm64"));
    QCOMPARE(destinationSummary(EditorSamples::simulator(), true),
             QStringLiteral("iOS Simulator · 18.5 · arm64 · Unavailable"));
    // A default-constructed RunDestination contributes no parts. Only the unavailable marker
    // remains, and it has no leading separator.
    RunDestination bare;
    QCOMPARE(destinationSummary(bare, true), QStringLiteral("Unavailable"));

    // The signing summary joins the Xcode part with the on/off flag. Without an Xcode the first
    // part reads "No Xcode".
    QCOMPARE(signingSummary(EditorSamples::xcode(), true),
             QStringLiteral("Xcode 16.4 · signing on"));
    QCOMPARE(signingSummary(std::nullopt, false), QStringLiteral("No Xcode · signing off"));
}

QS_REGISTER_TEST(TestConfigurationEditorTexts);
#include "tst_ConfigurationEditorTexts.moc"

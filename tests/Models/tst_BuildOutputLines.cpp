/*
 * Runs each line of build output through every per-line rule at once: the parsed diagnostic,
 * whether the line counts as an error, whether it tells of a failure, and its headline.
 * BuildOutputLines::diagnostic and BuildDiagnostic::parse are both checked against one expected
 * string written by describe(), so the two must agree on every row. A second test checks that a
 * long headline is cut after a whole word, close to headlineCharacterCount graphemes.
 */
#include "Models/BuildOutputLines.h"
#include "Models/Graphemes.h"
#include "support/TestMain.h"

using OptionalText = std::optional<QString>;

namespace {

// "error: ContentView.swift:14:17: message", or the empty text for no diagnostic.
QString describe(const std::optional<BuildDiagnostic> &diagnostic)
{
    // No diagnostic gives the empty string, so rows state none with QString().
    if (!diagnostic)
        return {};
    // The location is optional. Without one, the kind is followed directly by the message, as in
    // error: emit-module command failed with exit code 1.
    const std::optional<QString> location = diagnostic->locationDescription();
    return toWireText(diagnostic->kind) + QStringLiteral(": ")
            + (location ? *location + QStringLiteral(": ") : QString()) + diagnostic->message;
}

} // namespace

// Every rule over a line of build output, side by side: the panel's diagnostics, the log
// readers' error counts and error lines, and the failure headline. Where they differ, they differ
// on purpose.
class TestBuildOutputLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyRuleOverOneLine_data();
    void everyRuleOverOneLine();
    void aLongHeadlineIsCutAfterAWord();
};

// Each row gives a line and, for it, the diagnostic as describe() writes it, whether it counts as
// an error, whether it tells of a failure, and its headline. In these rows only compiler errors
// and warnings with a path, and a bare lowercase error: line, give a diagnostic.
void TestBuildOutputLines::everyRuleOverOneLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("diagnostic");
    QTest::addColumn<bool>("countsAsError");
    QTest::addColumn<bool>("isErrorLine");
    QTest::addColumn<OptionalText>("headline");

    // The path is cut to its file name in both the diagnostic and the headline, and the word error
    // is dropped from the headline.
    QTest::newRow("compiler error")
            << QStringLiteral("/Users/me/App/App/ContentView.swift:14:17: error: cannot find "
                              "'ItemRow' in scope")
            << QStringLiteral("error: ContentView.swift:14:17: cannot find 'ItemRow' in scope")
            << true << true
            << OptionalText(QStringLiteral("ContentView.swift:14:17: cannot find 'ItemRow' in "
                                           "scope"));
    // A warning is a diagnostic but counts as no error, tells of no failure and gives no headline.
    QTest::newRow("compiler warning")
            << QStringLiteral("/Users/me/App/App/Model.swift:3:9: warning: variable 'x' was never "
                              "used")
            << QStringLiteral("warning: Model.swift:3:9: variable 'x' was never used") << false
            << false << OptionalText();
    QTest::newRow("error without a location")
            << QStringLiteral("error: emit-module command failed with exit code 1")
            << QStringLiteral("error: emit-module command failed with exit code 1") << true << true
            << OptionalText(QStringLiteral("emit-module command failed with exit code 1"));
    // A test assertion has a line but no column. Its message keeps the test's bracketed name
    // unchanged.
    QTest::newRow("XCTest assertion")
            << QStringLiteral(
                       "/Users/me/App/AppTests/AppTests.swift:12: error: -[AppTests.AppTests "
                       "testExample] : XCTAssertEqual failed: (\"1\") is not equal to "
                       "(\"2\")")
            << QStringLiteral("error: AppTests.swift:12: -[AppTests.AppTests testExample] : "
                              "XCTAssertEqual failed: (\"1\") is not equal to (\"2\")")
            << true << true
            << OptionalText(QStringLiteral("AppTests.swift:12: -[AppTests.AppTests testExample] : "
                                           "XCTAssertEqual failed: (\"1\") is not equal to "
                                           "(\"2\")"));
    // A line can give no diagnostic yet still count as an error and give a headline. Here the
    // headline is the text after the signing error's prefix.
    QTest::newRow("code signing")
            << QStringLiteral("Code Sign error: No code signing identities found: No valid signing "
                              "identities matching the team ID \u201CABCDE12345\u201D were found.")
            << QString() << true << true
            << OptionalText(QStringLiteral("No code signing identities found: No valid signing "
                                           "identities matching the team ID \u201CABCDE12345\u201D "
                                           "were found."));
    QTest::newRow("a project's error")
            << QStringLiteral("/Users/me/App/App.xcodeproj: error: Signing for \"App\" requires a "
                              "development team. Select a development team in the Signing & "
                              "Capabilities editor. (in target 'App' from project 'App')")
            << QString() << true << true
            << OptionalText(QStringLiteral("App.xcodeproj: Signing for \"App\" requires a "
                                           "development team. Select a development team in the "
                                           "Signing & Capabilities editor. (in target 'App' from "
                                           "project 'App')"));
    // fatal error: with a location gives no diagnostic. The headline drops the words fatal error
    // and keeps the file, line and column.
    QTest::newRow("fatal error of a header")
            << QStringLiteral("/Users/me/App/Pods/Lib/SomeClass.h:31:9: fatal error: "
                              "'SomeHeader.h' file not found")
            << QString() << true << true
            << OptionalText(QStringLiteral("SomeClass.h:31:9: 'SomeHeader.h' file not found"));
    QTest::newRow("fatal error without a location")
            << QStringLiteral("fatal error: too many errors emitted, stopping now") << QString()
            << true << true
            << OptionalText(QStringLiteral("too many errors emitted, stopping now"));
    QTest::newRow("package resolution")
            << QStringLiteral("xcodebuild: error: Could not resolve package dependencies:")
            << QString() << true << true
            << OptionalText(QStringLiteral("Could not resolve package dependencies:"));
    QTest::newRow("no destination")
            << QStringLiteral("xcodebuild: error: Unable to find a destination matching the "
                              "provided destination specifier:")
            << QString() << true << true
            << OptionalText(QStringLiteral("Unable to find a destination matching the provided "
                                           "destination specifier:"));
    // A location part that is not a number is kept as written in the headline.
    QTest::newRow("package target")
            << QStringLiteral("/Users/me/App/Package.swift:PACKAGE-TARGET:SomeMacros: error: Macro "
                              "\"SomeMacros\" from package \"SomeMacros\" must be enabled before "
                              "it can be used")
            << QString() << true << true
            << OptionalText(QStringLiteral("Package.swift:PACKAGE-TARGET:SomeMacros: Macro "
                                           "\"SomeMacros\" from package \"SomeMacros\" must be "
                                           "enabled before it can be used"));
    // The linker's summary does not count as an error and tells of no failure when taken alone.
    QTest::newRow("linker summary")
            << QStringLiteral("ld: symbol(s) not found for architecture arm64") << QString()
            << false << false << OptionalText();
    // The driver's linker error counts and gives a headline on its own, although first() prefers a
    // symbol list that comes before it.
    QTest::newRow("linker driver")
            << QStringLiteral("clang: error: linker command failed with exit code 1 (use -v to "
                              "see invocation)")
            << QString() << true << true
            << OptionalText(QStringLiteral("linker command failed with exit code 1 (use -v to see "
                                           "invocation)"));
    // Harness noise with a timestamp: not an error, yet a line that tells of failure, and with no
    // headline.
    QTest::newRow("test harness time-out")
            << QStringLiteral("2025-03-01 09:30:00.123 xctest[4242:1337] [client] Timed out "
                              "waiting for the exit barrier block.")
            << QString() << false << true << OptionalText();
    QTest::newRow("profile loading") << QStringLiteral(
            "2025-03-01 09:30:00.456 xcodebuild[4200:1300] "
            "DVTProvisioningProfileManager: Failed to load profile "
            "\"/Users/me/Library/MobileDevice/Provisioning Profiles/"
            "abc.mobileprovision\" (Error Domain=DVTProvisioningProfileErrorDomain "
            "Code=1)") << QString() << false
                                     << true << OptionalText();
    // This row and the next two contain error: after other text. Each counts as an error and tells
    // of failure, but none gives a headline.
    QTest::newRow("XPC noise that says error:")
            << QStringLiteral("2025-03-01 09:30:01.000 xcodebuild[4200:1301] XPC error: "
                              "Connection interrupted")
            << QString() << true << true << OptionalText();
    QTest::newRow("prose before the colon")
            << QStringLiteral("Testing failed for these reasons: error: see above") << QString()
            << true << true << OptionalText();
    QTest::newRow("a note") << QStringLiteral("note: Building targets in dependency order")
                            << QString() << false << false << OptionalText();
    QTest::newRow("a note that quotes an error")
            << QStringLiteral("note: error: was reported earlier") << QString() << true << true
            << OptionalText();
    // The build's end tells of failure but does not count as an error.
    QTest::newRow("the build's end")
            << QStringLiteral("** BUILD FAILED **") << QString() << false << true << OptionalText();
    // ERROR in capitals after a location counts as an error but gives neither a diagnostic nor a
    // headline.
    QTest::newRow("error in capitals") << QStringLiteral("/a/B.swift:1:1: ERROR: shouting")
                                       << QString() << true << true << OptionalText();
    // Fatal error: after a test's location keeps the words Fatal error in the headline, unlike the
    // header's fatal error: above.
    QTest::newRow("a test's fatal error")
            << QStringLiteral("/Users/me/Quarry/QuarryTests/ImporterTests.swift:63: Fatal error: "
                              "This test is not implemented yet.")
            << QString() << true << true
            << OptionalText(QStringLiteral("ImporterTests.swift:63: Fatal error: This test is not "
                                           "implemented yet."));
    // A capital-letter FATAL ERROR with no location keeps the whole line as its headline.
    QTest::newRow("a runtime trap in capitals, no location")
            << QStringLiteral("FATAL ERROR: Index out of range") << QString() << true << true
            << OptionalText(QStringLiteral("FATAL ERROR: Index out of range"));
    // From here to the package row, lines with no error: word give a headline but do not count as
    // errors or tell of failure. Leading spaces are trimmed, and double spaces inside the line are
    // kept.
    QTest::newRow("no profile") << QStringLiteral(
            "No profile matching 'App' found:  Xcode couldn't find a profile "
            "matching 'App'.") << QString()
                                << false << false
                                << OptionalText(QStringLiteral(
                                           "No profile matching 'App' found:  Xcode couldn't find "
                                           "a profile matching 'App'."));
    QTest::newRow("no signing certificate")
            << QStringLiteral("  No signing certificate \"iOS Development\" found:  No \"iOS "
                              "Development\" signing certificate matching team ID \"ABC\" was "
                              "found.")
            << QString() << false << false
            << OptionalText(QStringLiteral("No signing certificate \"iOS Development\" found:  No "
                                           "\"iOS Development\" signing certificate matching team "
                                           "ID \"ABC\" was found."));
    QTest::newRow("a profile that leaves out the device")
            << QStringLiteral("Provisioning profile \"X\" doesn't include the currently selected "
                              "device \"Ana's iPhone\".")
            << QString() << false << false
            << OptionalText(QStringLiteral("Provisioning profile \"X\" doesn't include the "
                                           "currently selected device \"Ana's iPhone\"."));
    QTest::newRow("a development team, without error:")
            << QStringLiteral("Signing for \"App\" requires a development team. Select a "
                              "development team in the Signing & Capabilities editor.")
            << QString() << false << false
            << OptionalText(QStringLiteral("Signing for \"App\" requires a development team. "
                                           "Select a development team in the Signing & "
                                           "Capabilities editor."));
    QTest::newRow("package resolution, without the tool's name")
            << QStringLiteral("Could not resolve package dependencies:") << QString() << false
            << false << OptionalText(QStringLiteral("Could not resolve package dependencies:"));
    // A provisioning profile named among the signing step's indented lines is not a failure and
    // gives no headline.
    QTest::newRow("a profile named in the code signing step")
            << QStringLiteral("    Provisioning Profile: \"iOS Team Provisioning Profile: *\"")
            << QString() << false << false << OptionalText();
    // A step's summary tells of failure but gives no headline itself. The scanner takes its reason
    // from the lines before it.
    QTest::newRow("a failed step: told by the lines before it")
            << QStringLiteral("Command PhaseScriptExecution failed with a nonzero exit code")
            << QString() << false << true << OptionalText();
    QTest::newRow("the list of failed commands")
            << QStringLiteral("The following build commands failed:") << QString() << false << true
            << OptionalText();
    // The leading tab and trailing space are trimmed before the rules read the line.
    QTest::newRow("indented with a tab")
            << QStringLiteral("\t/a/C.swift:2:3: error: first ")
            << QStringLiteral("error: C.swift:2:3: first") << true << true
            << OptionalText(QStringLiteral("C.swift:2:3: first"));
    // error: followed only by spaces counts as an error, but there is no message to make a
    // headline from.
    QTest::newRow("the word error and a colon, nothing after")
            << QStringLiteral("xcodebuild: error:   ") << QString() << true << true
            << OptionalText();
}

// Checks both parsers against the same describe() string, then the three other rules, all on the
// same unchanged line.
void TestBuildOutputLines::everyRuleOverOneLine()
{
    QFETCH(QString, line);
    QFETCH(QString, diagnostic);
    QFETCH(bool, countsAsError);
    QFETCH(bool, isErrorLine);
    QFETCH(OptionalText, headline);

    QCOMPARE(describe(BuildOutputLines::diagnostic(line)), diagnostic);
    QCOMPARE(describe(BuildDiagnostic::parse(line)), diagnostic);
    QCOMPARE(BuildOutputLines::mentionsError(line), countsAsError);
    QCOMPARE(BuildOutputLines::tellsOfFailure(line), isErrorLine);
    QCOMPARE(BuildOutputLines::headline(line), headline);
}

// The message is "word " 200 times, trimmed to 999 characters, far past the limit. The cut
// headline, ellipsis included, must be between headlineCharacterCount minus 4 and
// headlineCharacterCount graphemes long.
void TestBuildOutputLines::aLongHeadlineIsCutAfterAWord()
{
    const QString message = QStringLiteral("word ").repeated(200).trimmed();
    const std::optional<QString> headline
            = BuildOutputLines::headline(QStringLiteral("/a/E.swift:1:2: error: ") + message);
    QVERIFY(headline);
    const qsizetype count = Graphemes::count(*headline);
    QVERIFY2(count <= BuildOutputLines::headlineCharacterCount
                     && count > BuildOutputLines::headlineCharacterCount - 5,
             qPrintable(QString::number(count)));
    // The location stays at the front, and the cut falls after a whole word just before the
    // ellipsis.
    QVERIFY(headline->startsWith(QStringLiteral("E.swift:1:2: word word")));
    QVERIFY(headline->endsWith(QStringLiteral("word\u2026")));
}

QS_REGISTER_TEST(TestBuildOutputLines);
#include "tst_BuildOutputLines.moc"

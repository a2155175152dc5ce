/*
 * Tests how an ended app is described and how that description is read back. AppEnd builds a
 * headline sentence from an Ending, parses that sentence back into the same Ending, and gives a
 * short end description; a very long last line is cut. FailureExplanation::of takes a recorded
 * failure message together with what the run reached (the failed stage and whether launch
 * succeeded). It either gives nothing or a kind phrase plus the lines from the message's kept end
 * that explain the failure. The rows show that the same message can yield an explanation for one
 * stage and nothing for another.
 */
#include "Models/FailureExplanation.h"
#include "Models/Graphemes.h"
#include "support/TestMain.h"

#include <csignal>

using OptionalText = std::optional<QString>;
using OptionalStage = std::optional<RunnerOperationStage>;

// How a launched app's end is said and read back, and what a failed operation's recorded message
// explains beyond its first line.
class TestFailureExplanation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anAppsEnd_data();
    void anAppsEnd();
    void aLongLastLineIsCut();
    void explanation_data();
    void explanation();
};

void TestFailureExplanation::anAppsEnd_data()
{
    // An Ending is built as: app name, number, whether that number is a signal, and an optional
    // last line.
    QTest::addColumn<AppEnd::Ending>("ending");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("end");

    // With a status, the headline reads "exited with status N" followed by ": " and the last line.
    QTest::newRow("a status and a last line")
            << AppEnd::Ending{QStringLiteral("SampleApp"), 3, false, QStringLiteral("Bye")}
            << QStringLiteral("SampleApp exited with status 3: Bye")
            << QStringLiteral("exit status 3");
    // A known signal gets its name in parentheses. The number comes from csignal through arg, so
    // the row holds on any platform.
    QTest::newRow("a trap")
            << AppEnd::Ending{QStringLiteral("My App"),
                              SIGTRAP,
                              true,
                              QStringLiteral("Fatal error: Index out of range")}
            << QStringLiteral(
                       "My App ended by signal %1 (SIGTRAP): Fatal error: Index out of range")
                       .arg(SIGTRAP)
            << QStringLiteral("signal %1 (SIGTRAP)").arg(SIGTRAP);
    // A signal with no known name shows only the number, and with no last line the sentence ends
    // in a period instead of a colon.
    QTest::newRow("a signal without a name, nothing written")
            << AppEnd::Ending{QStringLiteral("SampleApp"), 77, true, std::nullopt}
            << QStringLiteral("SampleApp ended by signal 77.") << QStringLiteral("signal 77");
    // A negative status must round-trip, and the colons inside the last line must survive parsing
    // as part of that line.
    QTest::newRow("a negative status, a last line with colons")
            << AppEnd::Ending{QStringLiteral("SampleApp"), -1, false, QStringLiteral("a: b: c")}
            << QStringLiteral("SampleApp exited with status -1: a: b: c")
            << QStringLiteral("exit status -1");
}

void TestFailureExplanation::anAppsEnd()
{
    QFETCH(AppEnd::Ending, ending);
    QFETCH(QString, headline);
    QFETCH(QString, end);
    QCOMPARE(AppEnd::headline(ending), headline);
    // Parsing the headline must give back exactly the Ending it was made from.
    QCOMPARE(AppEnd::parse(headline), ending);
    QCOMPARE(AppEnd::endDescription(ending), end);
}

void TestFailureExplanation::aLongLastLineIsCut()
{
    // "word " repeated 200 times is 1000 characters, far over the limit.
    const AppEnd::Ending ending{
            QStringLiteral("SampleApp"), 1, false, QStringLiteral("word ").repeated(200)};
    const QString headline = AppEnd::headline(ending);
    // The headline is at most 500 characters. The cut ends on a word followed by an ellipsis, with
    // no space before the ellipsis.
    QVERIFY(Graphemes::count(headline) <= 500);
    QVERIFY(headline.endsWith(QStringLiteral("word\u2026")));
    // Even when cut, the headline still parses and the status is read back.
    QCOMPARE(AppEnd::parse(headline)->status, 1);
}

void TestFailureExplanation::explanation_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<OptionalStage>("failedStage");
    // The launch stage succeeded.
    QTest::addColumn<bool>("launched");
    QTest::addColumn<OptionalText>("kind");
    QTest::addColumn<QStringList>("lines");

    // The message is laid out as a headline line, a blank line, an ellipsis line, and then the
    // kept end of the log. Explanation lines are taken only from that kept end.
    const QString link = QStringLiteral(
            "Undefined symbol _foo, referenced from main in main.o\n\n\u2026\nLd /a/App normal\n"
            "Undefined symbols for architecture arm64:\n  \"_foo\", referenced from:\n"
            "      main in main.o\nld: symbol(s) not found for architecture arm64\n"
            "clang: error: linker command failed with exit code 1");
    // For a link failure the lines run from "Undefined symbols" through the "ld:" line; the
    // earlier "Ld" line and the final clang line are left out.
    QTest::newRow("a linker's symbols")
            << link << OptionalStage(RunnerOperationStage::build) << false
            << OptionalText(QStringLiteral("the linker could not find symbols"))
            << QStringList{QStringLiteral("Undefined symbols for architecture arm64:"),
                           QStringLiteral("  \"_foo\", referenced from:"),
                           QStringLiteral("      main in main.o"),
                           QStringLiteral("ld: symbol(s) not found for architecture arm64")};
    // The same message recorded for the install stage gets no explanation, so the kind depends on
    // the failed stage as well as the text.
    QTest::newRow("the same, recorded for another stage")
            << link << OptionalStage(RunnerOperationStage::install) << false << OptionalText()
            << QStringList();
    // For a failed build step, only the script's own error line is kept, not the phase line or the
    // closing command line.
    QTest::newRow("a step")
            << QStringLiteral("Build step \"Lint\" failed: lint: command not found\n\n"
                              "PhaseScriptExecution Lint /tmp/S.sh\n\n"
                              "/tmp/S.sh: line 1: lint: command not found\n"
                              "Command PhaseScriptExecution failed with a nonzero exit code")
            << OptionalStage(RunnerOperationStage::build) << false
            << OptionalText(QStringLiteral("a build step failed"))
            << QStringList{QStringLiteral("/tmp/S.sh: line 1: lint: command not found")};
    // Signing gets a kind phrase but no lines.
    QTest::newRow("signing")
            << QStringLiteral("App.xcodeproj: Signing for \"App\" requires a development team.\n\n"
                              "/a/App.xcodeproj: error: Signing for \"App\" requires a "
                              "development team.\n** BUILD FAILED **")
            << OptionalStage(RunnerOperationStage::build) << false
            << OptionalText(QStringLiteral("signing needs a development team or profile"))
            << QStringList();
    // When the kept end only repeats the compiler error from the headline, there is nothing to
    // add, so there is no explanation.
    QTest::newRow("a compiler error: nothing more")
            << QStringLiteral("C.swift:2:3: first\n\n/a/C.swift:2:3: error: first")
            << OptionalStage(RunnerOperationStage::build) << false << OptionalText()
            << QStringList();
    // The headline names a missing symbol, but the kept end lacks the "Undefined symbols" block,
    // so no explanation is given.
    QTest::newRow("a headline whose lines are not in the kept end")
            << QStringLiteral("Undefined symbol _foo, referenced from main in main.o\n\n\u2026\n"
                              "      other in other.o\nclang: error: linker command failed")
            << OptionalStage(RunnerOperationStage::build) << false << OptionalText()
            << QStringList();
    // A build tool's exit sentence alone is not explained.
    QTest::newRow("the exit sentence of a build")
            << QStringLiteral("xcodebuild exited with status 65.\n\n** BUILD FAILED **")
            << OptionalStage(RunnerOperationStage::build) << false << OptionalText()
            << QStringList();
    // A crash during runtime after a confirmed launch gives "the app crashed", and the lines are
    // everything after the ellipsis marker.
    QTest::newRow("an app that crashed while running")
            << QStringLiteral("SampleApp ended by signal 6 (SIGABRT): Fatal error: oops\n\n\u2026\n"
                              "line 1\nline 2\nFatal error: oops")
            << OptionalStage(RunnerOperationStage::runtime) << true
            << OptionalText(QStringLiteral("the app crashed"))
            << QStringList{QStringLiteral("line 1"),
                           QStringLiteral("line 2"),
                           QStringLiteral("Fatal error: oops")};
    // An app end with nothing written still gets the crash kind, but with no lines.
    QTest::newRow("an app that ended as it was launched, nothing written")
            << QStringLiteral("SampleApp exited with status 3.")
            << OptionalStage(RunnerOperationStage::runtime) << true
            << OptionalText(QStringLiteral("the app crashed")) << QStringList();
    // Its sentence reads like an app's end; what the run reached says it is none.
    QTest::newRow("a launch tool that failed silently")
            << QStringLiteral("xcrun exited with status 1.")
            << OptionalStage(RunnerOperationStage::launch) << false << OptionalText()
            << QStringList();
    // Even at the runtime stage, an unconfirmed launch means an app-end sentence is not treated as
    // the app crashing.
    QTest::newRow("an end while running, the launch never confirmed")
            << QStringLiteral("xcrun exited with status 1.")
            << OptionalStage(RunnerOperationStage::runtime) << false << OptionalText()
            << QStringList();
    // A launch tool's own error text gets no explanation.
    QTest::newRow("a launch tool's own failure")
            << QStringLiteral("An error was encountered processing the command (code=4):\n"
                              "The request to open \"com.example.App\" failed.")
            << OptionalStage(RunnerOperationStage::launch) << false << OptionalText()
            << QStringList();
    // Without a failed stage there is nothing to explain, even for a sentence that reads as an app
    // end.
    QTest::newRow("no failed stage") << QStringLiteral("SampleApp exited with status 3.")
                                     << OptionalStage() << false << OptionalText() << QStringList();
}

void TestFailureExplanation::explanation()
{
    QFETCH(QString, message);
    QFETCH(OptionalStage, failedStage);
    QFETCH(bool, launched);
    QFETCH(OptionalText, kind);
    QFETCH(QStringList, lines);

    const std::optional<FailureExplanation> explained
            = FailureExplanation::of(message, FailureExplanation::Reached{failedStage, launched});
    // A missing explanation is compared as no kind and no lines, so every row states both columns
    // the same way.
    QCOMPARE(explained ? explained->kindPhrase() : std::nullopt, kind);
    QCOMPARE(explained ? explained->lines() : QStringList(), lines);
}

QS_REGISTER_TEST(TestFailureExplanation);
#include "tst_FailureExplanation.moc"

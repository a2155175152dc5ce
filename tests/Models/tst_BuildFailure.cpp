/*
 * Checks that BuildFailureScanner picks the first failure from whole build outputs. The inputs are
 * the recorded logs from FailureLogs, hand-written outputs, and one failing step of each kind with
 * its summary placed either before or after its lines. Each test calls first() on an output and
 * compares the headline, kind and block. It then passes the excerpt it got back to withHeadline()
 * with the same headline and expects an equal BuildFailure, so an excerpt must hold enough lines
 * to rebuild its failure on its own. The last test checks that withHeadline() can also pick out
 * failures after the first one, but only by their whole headline.
 */
#include "Models/BuildFailureScanner.h"
#include "Models/BuildOutputLines.h"
#include "support/FailureLogs.h"
#include "support/TestMain.h"

using Kind = BuildFailure::Kind;
using OptionalText = std::optional<QString>;

// What broke first in a build's output, over whole outputs: the recorded logs of every kind, and
// outputs where the kinds meet.
class TestBuildFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyRecordedLogNamesWhatBroke_data();
    void everyRecordedLogNamesWhatBroke();
    void theFirstFailureOfAnOutput_data();
    void theFirstFailureOfAnOutput();
    void aSummaryIsExplainedByItsStepInEitherOrder_data();
    void aSummaryIsExplainedByItsStepInEitherOrder();
    void aLongListKeepsItsFirstLines();
    void theFailureWithAHeadline();
};

// Builds one row per recorded log, named by its file. An empty recorded headline marks a log where
// no failure may be found. An empty explaining text marks a log whose failure must have an empty
// block.
void TestBuildFailure::everyRecordedLogNamesWhatBroke_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<BuildFailure::Kind>("kind");
    QTest::addColumn<QString>("explaining");
    for (const FailureLogs::Log &log : FailureLogs::all())
        QTest::newRow(qPrintable(log.file))
                << log.file << log.headline << log.kind << log.explaining;
}

// Reads the log as UTF-8 and expects first() to report the recorded headline and kind. The block
// must be empty exactly when no explaining text is recorded. Otherwise the block's lines, joined
// by newlines, must contain that text.
void TestBuildFailure::everyRecordedLogNamesWhatBroke()
{
    QFETCH(QString, file);
    QFETCH(QString, headline);
    QFETCH(BuildFailure::Kind, kind);
    QFETCH(QString, explaining);

    const QString output = QString::fromUtf8(FailureLogs::read(file));
    const std::optional<BuildFailure> found = BuildFailureScanner::first(output);
    // A log recorded with no headline must yield nothing. If something is found, the failure
    // message shows its headline so the row can be corrected.
    if (headline.isEmpty()) {
        QVERIFY2(!found, qPrintable(found ? found->headline : QString()));
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->headline, headline);
    QCOMPARE(found->kind, kind);
    // Ties the block's emptiness to the record in both directions: a log with explaining text must
    // give a block, and a log without one must give none.
    QCOMPARE(explaining.isEmpty(), found->block.isEmpty());
    if (!explaining.isEmpty())
        QVERIFY2(found->block.join(u'\n').contains(explaining),
                 qPrintable(found->block.join(u'\n')));
    // Its excerpt alone tells the same failure, whatever came before it.
    QCOMPARE(BuildFailureScanner::withHeadline(found->excerpt, headline), found);
    // Puts a start line before the excerpt and an ellipsis line and the build's end after it, as a
    // record of a longer output would look. withHeadline() must still return the same failure,
    // excerpt included, so the lines around an excerpt must not change what is found.
    QCOMPARE(BuildFailureScanner::withHeadline(
                     QStringLiteral("Build started\n\n") + found->excerpt
                             + QStringLiteral("\n\u2026\n** BUILD FAILED **\n"),
                     headline),
             found);
}

// Hand-written outputs, each with the headline first() must give (an empty optional when nothing
// may be found) and the block it must give. The rows cover noise and warnings before an error,
// line ends, steps explained by their own lines, compiler crashes, linker lists, and a tool's
// errors with lines indented below them.
void TestBuildFailure::theFirstFailureOfAnOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<OptionalText>("headline");
    QTest::addColumn<QStringList>("block");

    const QString header = QStringLiteral(
            "PhaseScriptExecution Run\\ Script /tmp/Script-1.sh (in target 'App' from project "
            "'App')\n    cd /Users/me/App\n    /bin/sh -c /tmp/Script-1.sh\n");
    // The summary a failed step prints. With a header before it, the headline names the step by
    // that header's phase name and target, and the reason is taken from the step's last line.
    const QString stepFailed
            = QStringLiteral("Command PhaseScriptExecution failed with a nonzero exit code\n");
    // Timeout noise comes before the first error line, so that error is the headline. Its path is
    // cut to the file name and the word error is dropped.
    QTest::newRow("noise first")
            << QStringLiteral("Test Suite 'All tests' started.\n"
                              "xctest[4242:1337] [client] Timed out waiting for the exit barrier "
                              "block.\n"
                              "/a/AppTests.swift:12: error: -[AppTests testA] : failed\n")
            << OptionalText(QStringLiteral("AppTests.swift:12: -[AppTests testA] : failed"))
            << QStringList();
    // Uses CRLF line ends and puts a warning first. Of the two errors only the earlier one counts,
    // so C.swift:2:3 wins over D.swift:4:5.
    QTest::newRow("warnings before the first error, two errors")
            << QStringLiteral("/a/B.swift:1:1: warning: unused\r\n/a/C.swift:2:3: error: first\r\n"
                              "/a/D.swift:4:5: error: second")
            << OptionalText(QStringLiteral("C.swift:2:3: first")) << QStringList();
    // The last line has no line end after it and must still be read as a line.
    QTest::newRow("the error on the last line, no line end")
            << QStringLiteral("Ld /a/App normal\nclang: error: linker command failed")
            << OptionalText(QStringLiteral("linker command failed")) << QStringList();
    // Only the build's end and the list of failed commands: no line says what broke, so nothing is
    // found.
    QTest::newRow("no error at all")
            << QStringLiteral("** BUILD FAILED **\n\nThe following build commands failed:\n"
                              "\tPhaseScriptExecution Run\\ Script /tmp/Script-1.sh (in target "
                              "'App' from project 'App')\n(1 failure)\n")
            << OptionalText() << QStringList();
    // An empty output yields no failure.
    QTest::newRow("empty") << QString() << OptionalText() << QStringList();
    // The compiler error comes first, so it is chosen over the undefined-symbol list that follows
    // it.
    QTest::newRow("a compiler error before a link failure")
            << QStringLiteral("/a/C.swift:2:3: error: first\nUndefined symbols for architecture "
                              "arm64:\n  \"_foo\", referenced from:\n      main in main.o\n")
            << OptionalText(QStringLiteral("C.swift:2:3: first")) << QStringList();
    // An error: line inside a step's own output is itself the failure, with an empty block, rather
    // than a build-step headline built from the summary.
    QTest::newRow("a step whose output says error:")
            << header + QStringLiteral("error: SwiftLint found 3 serious violations\n") + stepFailed
            << OptionalText(QStringLiteral("SwiftLint found 3 serious violations"))
            << QStringList();
    // The step's lines after its blank line, the indented one included, form the block. The
    // invocation lines under the header are left out. The reason exit 3 is what follows the
    // shell's line prefix on the last line.
    QTest::newRow("a step's last line is its reason, its indented output included")
            << header
                    + QStringLiteral("\nChecking files\n    Sources/A.swift\nsh: line 9: exit 3\n")
                    + stepFailed
            << OptionalText(
                       QStringLiteral("Build step \"Run Script\" (target 'App') failed: exit 3"))
            << QStringList{QStringLiteral("Checking files"),
                           QStringLiteral("    Sources/A.swift"),
                           QStringLiteral("sh: line 9: exit 3")};
    // A step with no lines of its own: the headline ends in a full stop with no reason. The result
    // bundle's lines after the summary are not taken as the step's.
    QTest::newRow("a silent step, the result bundle's lines after its summary")
            << header + stepFailed
                    + QStringLiteral("\n\nResult bundle written to path:\n\t/a/App.xcresult\n\n"
                                     "** BUILD FAILED **\n")
            << OptionalText(QStringLiteral("Build step \"Run Script\" (target 'App') failed."))
            << QStringList();
    // A summary with no header before it: the step is named by the command word in the summary,
    // and no target is given.
    QTest::newRow("a failed step whose lines are not there")
            << stepFailed
            << OptionalText(QStringLiteral("Build step \"PhaseScriptExecution\" failed."))
            << QStringList();
    // The CodeSign summary is explained only by the lines under its own header. The script step's
    // last line, done, comes before that header, so it is not in the block.
    QTest::newRow("a failed step after another step's lines")
            << header
                    + QStringLiteral("done\nCodeSign /a/App.app (in target 'App' from project "
                                     "'App')\n    cd /a\n/a/App.app: errSecInternalComponent\n")
                    + QStringLiteral("Command CodeSign failed with a nonzero exit code\n")
            << OptionalText(QStringLiteral("Build step \"CodeSign\" (target 'App') failed: "
                                           "/a/App.app: errSecInternalComponent"))
            << QStringList{QStringLiteral("/a/App.app: errSecInternalComponent")};
    // The SwiftCompile summary comes before the next step's header. The error under that next
    // header is not read as its reason, so the headline has no reason and the block is empty.
    QTest::newRow("a summary first, the next step's error no explanation of it")
            << QStringLiteral("SwiftCompile normal arm64 /a/V.swift (in target 'App' from project "
                              "'App')\n    cd /a\nCommand SwiftCompile failed with a nonzero exit "
                              "code\n\nPhaseScriptExecution Lint /tmp/S.sh (in target 'App' from "
                              "project 'App')\n    cd /a\nerror: 3 violations\n")
            << OptionalText(QStringLiteral("Build step \"SwiftCompile\" (target 'App') failed."))
            << QStringList();
    // The summary names PhaseScriptExecution but sits under the CodeSign header. The lines under
    // the earlier matching header, Lint, explain it. The reason is what follows the script path
    // and line number.
    QTest::newRow("a summary under the next step's header, its step's lines before")
            << QStringLiteral("PhaseScriptExecution Lint /tmp/S.sh (in target 'App' from project "
                              "'App')\n    cd /a\n/tmp/S.sh: line 2: lint: command not found\n\n"
                              "CodeSign /a/App.app (in target 'App' from project 'App')\n"
                              "    cd /a\nCommand PhaseScriptExecution failed with a nonzero exit "
                              "code\n")
            << OptionalText(QStringLiteral("Build step \"Lint\" (target 'App') failed: lint: "
                                           "command not found"))
            << QStringList{QStringLiteral("/tmp/S.sh: line 2: lint: command not found")};
    // A header without a target and a summary of the older form Command /bin/sh failed with exit
    // code 127. The step is still matched to the header before it, and the headline names no
    // target.
    QTest::newRow("an old shell step")
            << QStringLiteral("PhaseScriptExecution Lint /tmp/Script-2.sh\n    cd /a\n"
                              "/tmp/Script-2.sh: line 1: lint: command not found\n"
                              "Command /bin/sh failed with exit code 127\n")
            << OptionalText(QStringLiteral("Build step \"Lint\" failed: lint: command not found"))
            << QStringList{QStringLiteral("/tmp/Script-2.sh: line 1: lint: command not found")};
    // The driver's signal line comes before the stack dump, yet the crash is what is reported. Its
    // place comes from the numbered frame line, with the path cut to V.swift:7:3.
    QTest::newRow("a driver's summary of a crash before the stack dump")
            << QStringLiteral("error: compile command failed due to signal 6 (use -v to see "
                              "invocation)\nStack dump:\n1.\tWhile type-checking 'body' (at "
                              "/a/V.swift:7:3)\n")
            << OptionalText(QStringLiteral("The compiler crashed while working on V.swift:7:3"))
            << QStringList{QStringLiteral("1.\tWhile type-checking 'body' (at /a/V.swift:7:3)")};
    // The frame names only a quoted source file, in a folder with a space. The place is just the
    // file name, and the Program arguments frame stays out of the block.
    QTest::newRow("a crash whose frames name a file only")
            << QStringLiteral("Stack dump:\n0.\tProgram arguments: swift-frontend -c /a/V.swift\n"
                              "1.\tWhile evaluating request "
                              "TypeCheckSourceFileRequest(source_file \"/a/My App/V.swift\")\n"
                              "0  swift-frontend 0x1 llvm::sys::PrintStackTrace + 56\n")
            << OptionalText(QStringLiteral("The compiler crashed while working on V.swift"))
            << QStringList{QStringLiteral("1.\tWhile evaluating request "
                                          "TypeCheckSourceFileRequest(source_file \"/a/My "
                                          "App/V.swift\")")};
    // A path with a space and a line number but no column gives V.swift:7 as the place.
    QTest::newRow("a crash in a folder with spaces")
            << QStringLiteral(
                       "Stack dump:\n1.\tWhile type-checking 'body' (at /a/My App/V.swift:7)\n")
            << OptionalText(QStringLiteral("The compiler crashed while working on V.swift:7"))
            << QStringList{
                       QStringLiteral("1.\tWhile type-checking 'body' (at /a/My App/V.swift:7)")};
    // Only a Program arguments frame, which names no place: the headline carries no place and the
    // block is empty.
    QTest::newRow("a crash that names no place")
            << QStringLiteral("Stack dump:\n0.\tProgram arguments: swift-frontend -c\n\n")
            << OptionalText(QStringLiteral("The compiler crashed.")) << QStringList();
    // The symbol's referenced-from line has no referrer under it. The headline names only the
    // symbol, keeping its leading underscore. The block holds the whole list through the linker's
    // summary.
    QTest::newRow("a symbol listed without a reference")
            << QStringLiteral("Undefined symbols for architecture x86_64:\n  \"_bar\", "
                              "referenced from:\nld: symbol(s) not found for architecture x86_64\n")
            << OptionalText(QStringLiteral("Undefined symbol _bar"))
            << QStringList{QStringLiteral("Undefined symbols for architecture x86_64:"),
                           QStringLiteral("  \"_bar\", referenced from:"),
                           QStringLiteral("ld: symbol(s) not found for architecture x86_64")};
    // Three objects: the first two are named by file name and the rest are counted, here 1 more
    // for the archive member. The block keeps every listed line and the count line.
    QTest::newRow("a duplicate in three objects")
            << QStringLiteral("ld: duplicate symbol '_x' in:\n    /o/a.o\n    /o/b.o\n    "
                              "/o/libC.a[2](c.o)\nld: 1 duplicate symbols\n")
            << OptionalText(QStringLiteral("Duplicate symbol _x in a.o, b.o and 1 more"))
            << QStringList{QStringLiteral("ld: duplicate symbol '_x' in:"),
                           QStringLiteral("    /o/a.o"),
                           QStringLiteral("    /o/b.o"),
                           QStringLiteral("    /o/libC.a[2](c.o)"),
                           QStringLiteral("ld: 1 duplicate symbols")};
    // The specifier on the indented line under a colon-ended error is joined into the headline
    // with its tabs trimmed. The block keeps the indented lines up to the build's end, with the
    // blank lines dropped.
    QTest::newRow("a destination, its specifier below")
            << QStringLiteral("xcodebuild: error: Unable to find a destination matching the "
                              "provided destination specifier:\n\t\t{ platform:iOS Simulator, "
                              "name:iPhone 99 }\n\n\tAvailable destinations for the \"App\" "
                              "scheme:\n\t\t{ platform:macOS, name:My Mac }\n\n** BUILD FAILED "
                              "**\n")
            << OptionalText(QStringLiteral("Unable to find a destination matching the provided "
                                           "destination specifier: { platform:iOS Simulator, "
                                           "name:iPhone 99 }"))
            << QStringList{QStringLiteral("\t\t{ platform:iOS Simulator, name:iPhone 99 }"),
                           QStringLiteral("\tAvailable destinations for the \"App\" scheme:"),
                           QStringLiteral("\t\t{ platform:macOS, name:My Mac }")};
    // A colon-ended error with no indented line below keeps its colon and has an empty block.
    QTest::newRow("a colon at the end, nothing indented below")
            << QStringLiteral("xcodebuild: error: Could not resolve package dependencies:\n"
                              "** BUILD FAILED **\n")
            << OptionalText(QStringLiteral("Could not resolve package dependencies:"))
            << QStringList();
    // The source line and caret under a compiler error are not put in the block.
    QTest::newRow("a compiler error over its source line")
            << QStringLiteral("/a/V.swift:3:9: error: expected ':'\n        let x\n        ^\n")
            << OptionalText(QStringLiteral("V.swift:3:9: expected ':'")) << QStringList();
    // A project file's error keeps the project's file name as its place, with no line or column.
    QTest::newRow("a project's signing error")
            << QStringLiteral("/Users/me/App/App.xcodeproj: error: Signing for \"App\" requires a "
                              "development team.\n")
            << OptionalText(QStringLiteral("App.xcodeproj: Signing for \"App\" requires a "
                                           "development team."))
            << QStringList();
}

// Compares the headline as an optional, so rows that expect none fail if anything is found. For a
// found failure it also checks the block and that the excerpt alone gives back an equal failure.
void TestBuildFailure::theFirstFailureOfAnOutput()
{
    QFETCH(QString, output);
    QFETCH(OptionalText, headline);
    QFETCH(QStringList, block);

    const std::optional<BuildFailure> found = BuildFailureScanner::first(output);
    QCOMPARE(found ? std::optional(found->headline) : std::nullopt, headline);
    if (!found)
        return;
    QCOMPARE(found->block, block);
    QCOMPARE(BuildFailureScanner::withHeadline(found->excerpt, *headline), found);
}

namespace {

// Where a step's summary comes among the lines that explain it.
enum class SummaryPlace { afterItsExplanation, beforeItsExplanation };

// Turns a summary's place into the text used in the row names.
const char *tagOf(SummaryPlace place)
{
    return place == SummaryPlace::afterItsExplanation ? "explanation first" : "summary first";
}

// One kind of failing step. kind is the text used in row names, and failureKind is the
// BuildFailure::Kind that first() must report. header already holds the step's indented invocation
// lines.
struct StepOfAKind
{
    const char *kind;
    QString header;
    QString explanation;
    // The step's summary, and the driver's when there is one.
    QString summary;
    QString headline;
    BuildFailure::Kind failureKind;
    QStringList block;
};

// One step for each of six kinds: error, signing, build step, compiler crash, missing symbol and
// duplicate symbol. The two link steps share a header and a two-line summary.
QList<StepOfAKind> stepsOfEveryKind()
{
    // Indented invocation lines that follow every header here. No expected block includes them.
    const QString invocation = QStringLiteral("    cd /a\n    /usr/bin/tool -c /a/V.swift\n");
    const QString linked = QStringLiteral("Ld /a/App.app/App normal (in target 'App' from project "
                                          "'App')\n");
    // The driver's linker error, then the step's summary. In summary-first rows both come before
    // the symbol list, and the list must still win over the driver's error line.
    const QString linkSummaries
            = QStringLiteral("clang: error: linker command failed with exit code 1 (use -v to "
                             "see invocation)\nCommand Ld failed with a nonzero exit code");
    return {
            {"an error",
             QStringLiteral("CompileSwift normal arm64 /a/V.swift (in target 'App' from project "
                            "'App')\n")
                     + invocation,
             QStringLiteral("/a/V.swift:3:9: error: expected ':'"),
             QStringLiteral("Command CompileSwift failed with a nonzero exit code"),
             QStringLiteral("V.swift:3:9: expected ':'"),
             BuildFailure::Kind::error,
             {}},
            {"signing",
             QStringLiteral("CodeSign /a/App.app (in target 'App' from project 'App')\n")
                     + invocation,
             QStringLiteral("error: No signing certificate \"iOS Development\" found: No \"iOS "
                            "Development\" signing certificate matching team ID \"ABCDE12345\" "
                            "with a private key was found."),
             QStringLiteral("Command CodeSign failed with a nonzero exit code"),
             QStringLiteral("No signing certificate \"iOS Development\" found: No \"iOS "
                            "Development\" signing certificate matching team ID \"ABCDE12345\" "
                            "with a private key was found."),
             BuildFailure::Kind::signing,
             {}},
            {"a build step",
             QStringLiteral("PhaseScriptExecution Run\\ Script /tmp/Script-1.sh (in target 'App' "
                            "from project 'App')\n")
                     + invocation + QLatin1Char('\n'),
             QStringLiteral("Linting\n/tmp/Script-1.sh: line 3: swiftlint: command not found"),
             QStringLiteral("Command PhaseScriptExecution failed with a nonzero exit code"),
             QStringLiteral("Build step \"Run Script\" (target 'App') failed: swiftlint: command "
                            "not found"),
             BuildFailure::Kind::buildStep,
             {QStringLiteral("Linting"),
              QStringLiteral("/tmp/Script-1.sh: line 3: swiftlint: command not found")}},
            {"a compiler crash",
             QStringLiteral("SwiftCompile normal arm64 Compiling\\ V.swift /a/V.swift (in target "
                            "'App' from project 'App')\n")
                     + invocation,
             QStringLiteral("Stack dump:\n0.\tProgram arguments: swift-frontend -c /a/V.swift\n"
                            "1.\tWhile type-checking 'body' (at /a/V.swift:7:3)\n"
                            "0  swift-frontend 0x1 llvm::sys::PrintStackTrace + 56"),
             QStringLiteral("Command SwiftCompile failed with a nonzero exit code"),
             QStringLiteral("The compiler crashed while working on V.swift:7:3"),
             BuildFailure::Kind::compilerCrash,
             {QStringLiteral("1.\tWhile type-checking 'body' (at /a/V.swift:7:3)")}},
            {"a missing symbol",
             linked + invocation,
             QStringLiteral("Undefined symbols for architecture arm64:\n  \"_foo\", referenced "
                            "from:\n      main in main.o\nld: symbol(s) not found for "
                            "architecture arm64"),
             linkSummaries,
             QStringLiteral("Undefined symbol _foo, referenced from main in main.o"),
             BuildFailure::Kind::missingSymbol,
             {QStringLiteral("Undefined symbols for architecture arm64:"),
              QStringLiteral("  \"_foo\", referenced from:"),
              QStringLiteral("      main in main.o"),
              QStringLiteral("ld: symbol(s) not found for architecture arm64")}},
            {"a duplicate symbol",
             linked + invocation,
             QStringLiteral("duplicate symbol '_x' in:\n    /o/a.o\n    /o/b.o\nld: 1 duplicate "
                            "symbol for architecture arm64"),
             linkSummaries,
             QStringLiteral("Duplicate symbol _x in a.o and b.o"),
             BuildFailure::Kind::duplicateSymbol,
             {QStringLiteral("duplicate symbol '_x' in:"),
              QStringLiteral("    /o/a.o"),
              QStringLiteral("    /o/b.o"),
              QStringLiteral("ld: 1 duplicate symbol for architecture arm64")}},
    };
}

} // namespace

// Tools print a step's summary before the lines that explain it as often as after them: either
// way the failure is what those lines tell, and the next step's lines tell nothing about it.
void TestBuildFailure::aSummaryIsExplainedByItsStepInEitherOrder_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<BuildFailure::Kind>("kind");
    QTest::addColumn<QStringList>("block");

    // Another step's header and lines, then the build's end, placed after the step under test.
    // None of these lines may explain the earlier summary.
    const QString nextStep = QStringLiteral(
            "\n\nPhaseScriptExecution Upload /tmp/Script-9.sh (in target 'App' from project "
            "'App')\n    cd /a\nUploading\n\n** BUILD FAILED **\n");
    // What xcodebuild prints for the whole build after its last step, when it writes a result
    // bundle: none of it is the step's.
    const QString resultBundleTrailer = QStringLiteral(
            "\n\n\nResult bundle written to path:\n\t/a/build/App.xcresult\n\n\n** BUILD FAILED "
            "**\n\n\nThe following build commands failed:\n\tPhaseScriptExecution Run\\ Script "
            "/tmp/Script-1.sh (in target 'App' from project 'App')\n(1 failure)\n");
    // Gives each step four rows: its summary after or before its lines, each followed either by
    // the next step or by the result bundle's trailer. With six steps that makes 24 rows.
    for (const StepOfAKind &step : stepsOfEveryKind()) {
        for (const SummaryPlace place :
             {SummaryPlace::afterItsExplanation, SummaryPlace::beforeItsExplanation}) {
            // Joins the explanation and the summary with a single newline, in the order the place
            // asks for.
            const QString lines = place == SummaryPlace::afterItsExplanation
                    ? step.explanation + QLatin1Char('\n') + step.summary
                    : step.summary + QLatin1Char('\n') + step.explanation;
            QTest::addRow("%s, %s", step.kind, tagOf(place))
                    << step.header + lines + nextStep << step.headline << step.failureKind
                    << step.block;
            QTest::addRow("%s, %s, the result bundle's lines after it", step.kind, tagOf(place))
                    << step.header + lines + resultBundleTrailer << step.headline
                    << step.failureKind << step.block;
        }
    }
}

// Runs the same checks for every row. The second withHeadline() call adds an ellipsis and a later
// error after the excerpt, and the later error must not replace the failure found.
void TestBuildFailure::aSummaryIsExplainedByItsStepInEitherOrder()
{
    QFETCH(QString, output);
    QFETCH(QString, headline);
    QFETCH(BuildFailure::Kind, kind);
    QFETCH(QStringList, block);

    const std::optional<BuildFailure> found = BuildFailureScanner::first(output);
    QVERIFY(found);
    QCOMPARE(found->headline, headline);
    QCOMPARE(found->kind, kind);
    QCOMPARE(found->block, block);
    QCOMPARE(BuildFailureScanner::withHeadline(found->excerpt, headline), found);
    // A record keeps the excerpt before the end of a longer output.
    QCOMPARE(BuildFailureScanner::withHeadline(
                     found->excerpt + QStringLiteral("\n\u2026\nerror: later\n"), headline),
             found);
}

// Forty undefined symbols, each with one referrer, then the linker's summary and the driver's
// error: 1 + 80 + 2 lines in all.
void TestBuildFailure::aLongListKeepsItsFirstLines()
{
    QString output = QStringLiteral("Undefined symbols for architecture arm64:\n");
    for (int index = 0; index < 40; ++index)
        output += QStringLiteral("  \"_symbol%1\", referenced from:\n      main in main.o\n")
                          .arg(index);
    output += QStringLiteral("ld: symbol(s) not found for architecture arm64\n"
                             "clang: error: linker command failed with exit code 1\n");
    const std::optional<BuildFailure> found = BuildFailureScanner::first(output);
    QVERIFY(found);
    QCOMPARE(found->headline,
             QStringLiteral("Undefined symbol _symbol0, referenced from main in main.o"));
    // The block is cut to blockLineCount lines from the top, so the list's header stays at index 0
    // and _symbol0's line at index 1.
    QCOMPARE(found->block.size(), BuildFailure::blockLineCount);
    QCOMPARE(found->block.at(1), QStringLiteral("  \"_symbol0\", referenced from:"));
    // Even cut short, the excerpt must rebuild the same failure.
    QCOMPARE(BuildFailureScanner::withHeadline(found->excerpt, found->headline), found);
}

// Three errors in one output, used to check that withHeadline() finds failures other than the
// first.
void TestBuildFailure::theFailureWithAHeadline()
{
    const QString output = QStringLiteral("/a/C.swift:2:3: error: first\n/a/D.swift:4:5: error: "
                                          "second\nFATAL ERROR: third\n");
    // first() takes the earliest error.
    QCOMPARE(BuildFailureScanner::first(output)->headline, QStringLiteral("C.swift:2:3: first"));
    // withHeadline() finds the second error by its headline, even though first() would not return
    // it.
    QCOMPARE(BuildFailureScanner::withHeadline(output, u"D.swift:4:5: second")->headline,
             QStringLiteral("D.swift:4:5: second"));
    // A capital-letter FATAL ERROR line with no location is found as Kind::error.
    QCOMPARE(BuildFailureScanner::withHeadline(output, u"FATAL ERROR: third")->kind, Kind::error);
    // A prefix of a headline matches nothing, so the whole headline must be given.
    QVERIFY(!BuildFailureScanner::withHeadline(output, u"D.swift:4:5"));
}

QS_REGISTER_TEST(TestBuildFailure);
#include "tst_BuildFailure.moc"

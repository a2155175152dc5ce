/*
 * Pins the text-forming rules of Command, CommandResult and CommandRunnerError with table-driven
 * rows, without running any process. The rows cover how a command is shown as one shell-style
 * line, how standard output and standard error are joined, how a failure is described, and which
 * environment xcodeToolEnvironment builds. Each row compares one call's result with a fixed
 * string, so each row fixes one quoting, joining or wording rule.
 */
#include "Process/Command.h"
#include "Process/CommandResult.h"
#include "Process/CommandRunnerError.h"
#include "support/TestMain.h"

class TestCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayString_data();
    void displayString();
    void combinedOutput_data();
    void combinedOutput();
    void errorDescription_data();
    void errorDescription();
    void xcodeToolEnvironment();
};

namespace {

// Builds a command with an empty environment and no fourth value; only the executable and the
// arguments matter to these checks.
Command command(const QString &executable, const QStringList &arguments = {})
{
    return Command{QUrl::fromLocalFile(executable), arguments, {}, std::nullopt};
}

} // namespace

// A word of letters, digits and plain punctuation stays bare, even beyond ASCII. A word with a
// space, a shell character or a quote is wrapped in single quotes. A control character, a line
// separator or a direction override switches the word to $'…' with escapes.
void TestCommand::displayString_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    const QString xcodebuild
            = QStringLiteral("/Applications/Xcode.app/Contents/Developer/usr/bin/xcodebuild");
    QTest::newRow("plain arguments")
            << xcodebuild << QStringList{"-list", "-json"} << xcodebuild + " -list -json";
    QTest::newRow("argument with a space")
            << xcodebuild << QStringList{"-project", "/Users/me/My App/App.xcodeproj"}
            << xcodebuild + " -project '/Users/me/My App/App.xcodeproj'";
    QTest::newRow("executable with a space")
            << "/Applications/Xcode Beta.app/Contents/Developer/usr/bin/xcodebuild"
            << QStringList{"-version"}
            << "'/Applications/Xcode Beta.app/Contents/Developer/usr/bin/xcodebuild' -version";
    // Inside single quotes a quote can't be escaped, so the word closes the quote, adds \' and
    // reopens it: it'\''s.
    QTest::newRow("single quote") << "/usr/bin/echo" << QStringList{"it's"}
                                  << "/usr/bin/echo 'it'\\''s'";
    QTest::newRow("only a double quote")
            << "/usr/bin/echo" << QStringList{"\""} << "/usr/bin/echo '\"'";
    QTest::newRow("tab is written out")
            << "/usr/bin/echo" << QStringList{"a\tb"} << "/usr/bin/echo $'a\\tb'";
    QTest::newRow("line break is written out")
            << "/usr/bin/echo" << QStringList{"one\ntwo"} << "/usr/bin/echo $'one\\ntwo'";
    // An argument holding line breaks must not put text on a line of its own, where it could be
    // read as a stage header of the log.
    QTest::newRow("forged stage header stays on the command's line")
            << "/usr/bin/xcrun"
            << QStringList{"--a\n=== Quillstem stage: build ===\nBuild succeeded: forged"}
            << "/usr/bin/xcrun $'--a\\n=== Quillstem stage: build ===\\nBuild succeeded: forged'";
    // Inside $'…' a single quote and a backslash are backslash-escaped, and a carriage return is
    // written as \r.
    QTest::newRow("quote and backslash beside a control character")
            << "/usr/bin/echo" << QStringList{"it's\\\r"} << "/usr/bin/echo $'it\\'s\\\\\\r'";
    // A control character without a letter escape is written as two lower-case hex digits: escape
    // is \x1b, bell is \x07 and delete is \x7f.
    QTest::newRow("escape, bell and delete") << "/usr/bin/echo" << QStringList{"\x1b[2J\a\x7f"}
                                             << "/usr/bin/echo $'\\x1b[2J\\x07\\x7f'";
    QTest::newRow("line separator and right-to-left override")
            << "/usr/bin/echo" << QStringList{QString::fromUtf16(u"a\u2028b\u202Ec")}
            << "/usr/bin/echo $'a\\u2028b\\u202ec'";
    // An empty argument still takes up one word, as '', so the argument count is unchanged.
    QTest::newRow("empty argument is an empty quoted word")
            << "/usr/bin/echo" << QStringList{"a", "", "b"} << "/usr/bin/echo a '' b";
    QTest::newRow("shell characters are quoted")
            << "/usr/bin/echo" << QStringList{"$HOME", "a\\b", "*.swift", "x;y", "(de)"}
            << "/usr/bin/echo '$HOME' 'a\\b' '*.swift' 'x;y' '(de)'";
    QTest::newRow("plain punctuation and letters beyond ASCII are not quoted")
            << "/usr/bin/echo" << QStringList{"-key=value", "a/b.c:d,e@f%g+h", "Ünïcödé"}
            << "/usr/bin/echo -key=value a/b.c:d,e@f%g+h Ünïcödé";
}

void TestCommand::displayString()
{
    QFETCH(QString, executable);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(command(executable, arguments).displayString(), expected);
}

// When both streams are non-empty, one line feed joins them. Nothing is trimmed, so " A \n" and
// "\tB\n" give " A \n\n\tB\n". An empty stream adds no separator.
void TestCommand::combinedOutput_data()
{
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "A"
                          << "B"
                          << "A\nB";
    QTest::newRow("no standard output") << ""
                                        << "B"
                                        << "B";
    QTest::newRow("no standard error") << "A\n"
                                       << ""
                                       << "A\n";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
    QTest::newRow("not trimmed") << " A \n"
                                 << "\tB\n"
                                 << " A \n\n\tB\n";
}

void TestCommand::combinedOutput()
{
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);
    QFETCH(QString, expected);
    const CommandResult result{command("/usr/bin/true"), 0, standardOutput, standardError};
    QCOMPARE(result.combinedOutput(), expected);
}

// Non-zero exits are described by their combined output with the ends trimmed: "out\n" and "err\n"
// become "out\n\nerr". When both streams are empty or only white space, the description falls back
// to the executable's file name and the status.
void TestCommand::errorDescription_data()
{
    QTest::addColumn<CommandRunnerError>("error");
    QTest::addColumn<QString>("expected");

    const Command xcodebuild
            = command("/Applications/Xcode.app/Contents/Developer/usr/bin/xcodebuild");
    QTest::newRow("exit 65, only white space")
            << CommandRunnerError::nonZeroExit({xcodebuild, 65, " \n", "\t\n"})
            << "xcodebuild exited with status 65.";
    QTest::newRow("exit 65, no output") << CommandRunnerError::nonZeroExit({xcodebuild, 65, {}, {}})
                                        << "xcodebuild exited with status 65.";
    QTest::newRow("negative status")
            << CommandRunnerError::nonZeroExit({command("/usr/bin/xcrun"), -1, {}, {}})
            << "xcrun exited with status -1.";
    // The trailing line feed of the output is dropped from the description.
    QTest::newRow("output ending with a line feed")
            << CommandRunnerError::nonZeroExit(
                       {xcodebuild,
                        65,
                        {},
                        "xcodebuild: error: The project named \"App\" does not "
                        "contain a scheme named \"Nope\".\n"})
            << "xcodebuild: error: The project named \"App\" does not contain a scheme named "
               "\"Nope\".";
    QTest::newRow("both streams joined")
            << CommandRunnerError::nonZeroExit({xcodebuild, 1, "out\n", "err\n"}) << "out\n\nerr";
    // A launch failure names the executable's file name, then the reason it was given.
    QTest::newRow("unable to launch")
            << CommandRunnerError::unableToLaunch(command("/usr/bin/xcode-select"),
                                                  "execve: No such file or directory")
            << "Unable to launch xcode-select: execve: No such file or directory";
}

void TestCommand::errorDescription()
{
    QFETCH(CommandRunnerError, error);
    QFETCH(QString, expected);
    QCOMPARE(error.description(), expected);
    // None of these errors counts as a cancellation, while cancelled() for the same command does.
    QVERIFY(!error.isCancellation());
    QVERIFY(CommandRunnerError::cancelled(error.command).isCancellation());
}

void TestCommand::xcodeToolEnvironment()
{
    // Set in the test's own environment, because both calls start from the process environment.
    qputenv("DEVELOPER_DIR", "/Library/Developer/CommandLineTools");
    qputenv("QUILLSTEM_TEST_MARKER", "kept");
    const auto environment = Command::xcodeToolEnvironment(
            QStringLiteral("/Applications/Xcode.app/Contents/Developer"));
    const auto unchanged = Command::applicationEnvironment();
    // Removed before any compare, since a failing QCOMPARE returns at once and would leave them
    // set.
    qunsetenv("DEVELOPER_DIR");
    qunsetenv("QUILLSTEM_TEST_MARKER");

    // xcodeToolEnvironment replaces DEVELOPER_DIR with the path it is given and keeps every other
    // variable, while applicationEnvironment keeps the process's own DEVELOPER_DIR.
    QCOMPARE(environment.value("DEVELOPER_DIR"),
             QStringLiteral("/Applications/Xcode.app/Contents/Developer"));
    QCOMPARE(environment.value("QUILLSTEM_TEST_MARKER"), QStringLiteral("kept"));
    QCOMPARE(environment.value("HOME"), qEnvironmentVariable("HOME"));
    QCOMPARE(unchanged.value("DEVELOPER_DIR"),
             QStringLiteral("/Library/Developer/CommandLineTools"));
}

QS_REGISTER_TEST(TestCommand);
#include "tst_Command.moc"

/*
 * Checks BuildDiagnostic::parse, which turns one compiler output line into a kind, a message and
 * an optional file, line and column. It also checks the location text, equality, hashing and the
 * kind's wire text. The parse rows fix the rules. The kind is lowercase "error" or "warning"
 * followed by a colon and a space. Surrounding tabs and no-break spaces are trimmed. Numbers that
 * do not fit qint64, or are not ASCII digits, become absent without rejecting the line. Each parse
 * gets a fresh id, and equality and hashing ignore it.
 */
#include "Models/BuildDiagnostic.h"
#include "support/TestMain.h"

#include <QSet>

#include <functional>
#include <limits>

namespace {

using DiagnosticKind = BuildDiagnostic::Kind;
using Number = std::optional<qint64>;
using Text = std::optional<QString>;

} // namespace

class TestBuildDiagnostic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesDiagnostics_data();
    void parsesDiagnostics();
    void rejectsOtherLines_data();
    void rejectsOtherLines();
    void locationDescription_data();
    void locationDescription();
    void sameLineTwiceGivesEqualDiagnosticsWithOwnIdentities();
    void equalityIgnoresOnlyTheIdentity();
    void kindWireText();
};

// Absent parts are written as empty optionals: Text() for no path, Number() for no line or column.
void TestBuildDiagnostic::parsesDiagnostics_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<DiagnosticKind>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Text>("filePath");
    QTest::addColumn<Number>("lineNumber");
    QTest::addColumn<Number>("column");

    QTest::newRow("located error")
            << "/Users/dev/App/View.swift:42:17: error: cannot find x in scope"
            << DiagnosticKind::error << "cannot find x in scope"
            << Text(u"/Users/dev/App/View.swift"_qs) << Number(42) << Number(17);
    QTest::newRow("warning without column")
            << "/Users/dev/App/Model.swift:7: warning: variable 'y' was never used"
            << DiagnosticKind::warning << "variable 'y' was never used"
            << Text(u"/Users/dev/App/Model.swift"_qs) << Number(7) << Number();
    // Whitespace before a bare kind is skipped.
    QTest::newRow("bare error after spaces")
            << "    error: no such module 'Charts'" << DiagnosticKind::error
            << "no such module 'Charts'" << Text() << Number() << Number();
    QTest::newRow("bare warning") << "warning: skipping duplicate build file"
                                  << DiagnosticKind::warning << "skipping duplicate build file"
                                  << Text() << Number() << Number();
    QTest::newRow("relative path")
            << "Sources/App.swift:3:9: error: expected ')'" << DiagnosticKind::error
            << "expected ')'" << Text(u"Sources/App.swift"_qs) << Number(3) << Number(9);
    // Tabs and U+00A0 are trimmed around every part. Such a character also serves as the separator
    // after the colon before the kind and before the message.
    QTest::newRow("tabs and no-break spaces trimmed")
            << "\t/a/B.m:1:2:\twarning:\u00a0 message \t\u00a0" << DiagnosticKind::warning
            << "message" << Text(u"/a/B.m"_qs) << Number(1) << Number(2);
    // The line number has 20 digits, which is too large for qint64. The line becomes absent while
    // the path, column and message still read.
    QTest::newRow("oversized line number")
            << "/a/B.swift:12345678901234567890:4: error: too far" << DiagnosticKind::error
            << "too far" << Text(u"/a/B.swift"_qs) << Number() << Number(4);
    // Exactly qint64's maximum, 9223372036854775807, which still reads as the line.
    QTest::newRow("largest line number")
            << "/a/B.swift:9223372036854775807: error: far" << DiagnosticKind::error << "far"
            << Text(u"/a/B.swift"_qs) << Number(std::numeric_limits<qint64>::max()) << Number();
    // Leading zeros are read as decimal, so "0042" gives 42 and "007" gives 7.
    QTest::newRow("leading zeros") << "/a/B.swift:0042:007: warning: w" << DiagnosticKind::warning
                                   << "w" << Text(u"/a/B.swift"_qs) << Number(42) << Number(7);
    // The pattern accepts these digits, but they convert to no number, so the line becomes absent.
    QTest::newRow("digits of another script match but do not read")
            << "/a/B.swift:\u0664\u0662: error: e" << DiagnosticKind::error << "e"
            << Text(u"/a/B.swift"_qs) << Number() << Number();
    // The path is the shortest prefix for which the rest still matches.
    QTest::newRow("path with colon and digits")
            << "/src/a:1:2:3: error: m" << DiagnosticKind::error << "m" << Text(u"/src/a:1"_qs)
            << Number(2) << Number(3);
    QTest::newRow("path with spaces")
            << "/Users/dev/My App/View.swift:5: error: x" << DiagnosticKind::error << "x"
            << Text(u"/Users/dev/My App/View.swift"_qs) << Number(5) << Number();
    QTest::newRow("message with colons")
            << "error: linker command failed: see invocation" << DiagnosticKind::error
            << "linker command failed: see invocation" << Text() << Number() << Number();
    // Only the first kind after the location counts. The second "error:" stays part of the
    // message.
    QTest::newRow("message naming the other kind")
            << "/a/B.swift:1:1: warning: error: nested" << DiagnosticKind::warning
            << "error: nested" << Text(u"/a/B.swift"_qs) << Number(1) << Number(1);
}

void TestBuildDiagnostic::parsesDiagnostics()
{
    QFETCH(QString, line);
    QFETCH(DiagnosticKind, kind);
    QFETCH(QString, message);
    QFETCH(Text, filePath);
    QFETCH(Number, lineNumber);
    QFETCH(Number, column);

    const auto diagnostic = BuildDiagnostic::parse(line);
    QVERIFY(diagnostic.has_value());
    QCOMPARE(diagnostic->kind, kind);
    QCOMPARE(diagnostic->message, message);
    QCOMPARE(diagnostic->filePath, filePath);
    QCOMPARE(diagnostic->line, lineNumber);
    QCOMPARE(diagnostic->column, column);
    QVERIFY(!diagnostic->id.isNull());
}

// Every row must give no diagnostic: other kinds, wrong letter case, a kind with no message or no
// space, a path with no line number, and text containing a line break.
void TestBuildDiagnostic::rejectsOtherLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces and tabs") << " \t  \t";
    QTest::newRow("note") << "note: found this candidate";
    QTest::newRow("located note") << "/a/B.swift:1:2: note: here";
    QTest::newRow("Error with a capital E") << "Error: something";
    QTest::newRow("WARNING in capitals") << "/a/B.swift:1: WARNING: x";
    QTest::newRow("fatal error") << "fatal error: 'Foo.h' file not found";
    // "ld" is read as a path with no line number, which fails in the same way as the "path without
    // a line number" row.
    QTest::newRow("linker warning") << "ld: warning: ignoring duplicate libraries: '-lc++'";
    QTest::newRow("error colon and nothing") << "error:";
    QTest::newRow("error colon and spaces") << "error:   ";
    QTest::newRow("no space after the colon") << "error:message";
    QTest::newRow("no space before the kind") << "/a/B.swift:1:2:error: m";
    QTest::newRow("path without a line number") << "/a/B.swift: error: m";
    QTest::newRow("compile line") << "CompileSwift normal arm64 /Users/dev/App/ErrorView.swift";
    QTest::newRow("error inside a word") << "terror: not a diagnostic";
    QTest::newRow("warnings plural") << "warnings: 3";
    QTest::newRow("summary") << "** BUILD FAILED **";
    // The message must be a single line, and U+2028 counts as a break just like "\n".
    QTest::newRow("line break inside") << "error: first\nsecond";
    QTest::newRow("line separator inside") << "error: first\u2028second";
}

void TestBuildDiagnostic::rejectsOtherLines()
{
    QFETCH(QString, line);
    QVERIFY(!BuildDiagnostic::parse(line).has_value());
}

// Only the last path component is shown, followed by the line, followed by the column. The column
// appears only when a line is present. Without a file there is no description at all.
void TestBuildDiagnostic::locationDescription_data()
{
    QTest::addColumn<Text>("filePath");
    QTest::addColumn<Number>("lineNumber");
    QTest::addColumn<Number>("column");
    QTest::addColumn<Text>("description");
    QTest::newRow("file, line and column") << Text(u"/Users/dev/App/View.swift"_qs) << Number(42)
                                           << Number(17) << Text(u"View.swift:42:17"_qs);
    QTest::newRow("file and line") << Text(u"/Users/dev/App/Model.swift"_qs) << Number(7)
                                   << Number() << Text(u"Model.swift:7"_qs);
    QTest::newRow("column without line")
            << Text(u"/a/B.swift"_qs) << Number() << Number(3) << Text(u"B.swift"_qs);
    QTest::newRow("relative file")
            << Text(u"B.swift"_qs) << Number(1) << Number() << Text(u"B.swift:1"_qs);
    QTest::newRow("no file") << Text() << Number(1) << Number(2) << Text();
}

void TestBuildDiagnostic::locationDescription()
{
    QFETCH(Text, filePath);
    QFETCH(Number, lineNumber);
    QFETCH(Number, column);
    QFETCH(Text, description);
    // Only the location fields matter to locationDescription, so the other fields are left at
    // their defaults.
    BuildDiagnostic diagnostic;
    diagnostic.filePath = filePath;
    diagnostic.line = lineNumber;
    diagnostic.column = column;
    QCOMPARE(diagnostic.locationDescription(), description);
}

// Two parses of one line compare equal and hash equally while carrying different ids. A QSet
// holding both therefore keeps one.
void TestBuildDiagnostic::sameLineTwiceGivesEqualDiagnosticsWithOwnIdentities()
{
    const QString line = u"/Users/dev/App/View.swift:42:17: error: cannot find x in scope"_qs;
    const auto first = BuildDiagnostic::parse(line);
    const auto second = BuildDiagnostic::parse(line);
    QVERIFY(first && second);
    QCOMPARE(*first, *second);
    QVERIFY(first->id != second->id);
    QCOMPARE(qHash(*first), qHash(*second));
    const QSet<BuildDiagnostic> seen{*first, *second};
    QCOMPARE(seen.size(), 1);

    // The same message at another line is another diagnostic.
    const auto moved = BuildDiagnostic::parse(
            u"/Users/dev/App/View.swift:43:17: error: cannot find x in scope"_qs);
    QVERIFY(moved);
    QVERIFY(*moved != *first);
}

void TestBuildDiagnostic::equalityIgnoresOnlyTheIdentity()
{
    BuildDiagnostic a;
    a.kind = DiagnosticKind::warning;
    a.message = u"m"_qs;
    a.filePath = u"/a"_qs;
    a.line = 1;
    // b copies a and then gets a new id, so the id is the only difference between them.
    BuildDiagnostic b = a;
    b.id = QUuid::createUuid();
    QCOMPARE(a, b);

    // Each change alters exactly one field of a copy, and each must break equality.
    for (const auto &change : std::initializer_list<std::function<void(BuildDiagnostic &)>>{
                 [](BuildDiagnostic &d) { d.kind = DiagnosticKind::error; },
                 [](BuildDiagnostic &d) { d.message = u"n"_qs; },
                 [](BuildDiagnostic &d) { d.filePath.reset(); },
                 [](BuildDiagnostic &d) { d.filePath = QString(); },
                 [](BuildDiagnostic &d) { d.line.reset(); },
                 [](BuildDiagnostic &d) { d.column = 0; },
         }) {
        BuildDiagnostic changed = a;
        change(changed);
        QVERIFY(changed != a);
    }
}

// The wire text is lowercase. Parsing it is case-sensitive, so "Error" reads as no kind.
void TestBuildDiagnostic::kindWireText()
{
    QCOMPARE(toWireText(DiagnosticKind::warning), u"warning"_qs);
    QCOMPARE(toWireText(DiagnosticKind::error), u"error"_qs);
    QCOMPARE(parseBuildDiagnosticKind(u"warning"), std::optional(DiagnosticKind::warning));
    QCOMPARE(parseBuildDiagnosticKind(u"error"), std::optional(DiagnosticKind::error));
    QCOMPARE(parseBuildDiagnosticKind(u"Error"), std::optional<DiagnosticKind>());
}

QS_REGISTER_TEST(TestBuildDiagnostic);
#include "tst_BuildDiagnostic.moc"

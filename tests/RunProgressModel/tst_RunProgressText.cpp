/*
 * Tests the text helpers behind a run's progress display: duration strings, the log summary line,
 * locale-grouped line counts, diagnostic tallies, the last-200-lines log tail, whole-percent text
 * and the log filter's raw values and titles. Most checks come in pairs, where a _data slot builds
 * named rows and the matching slot fetches each row and compares one helper's output. initTestCase
 * fixes the default locale to US English so the expected grouping separators hold, and
 * lineCountFollowsTheLocale changes the locale and then puts that default back.
 */
#include "ProgressModelFixtures.h"
#include "ViewModels/Progress/BuildDiagnosticCounts.h"
#include "ViewModels/Progress/RunLogFilter.h"
#include "ViewModels/Progress/RunProgressText.h"
#include "support/TestMain.h"

#include <QLocale>
#include <QStringList>
#include <QTest>

using namespace ProgressModelTest;

namespace {

// "line 1\nline 2\n…line n", with a final line feed when asked.
QString numberedLines(int count, bool finalLineFeed)
{
    QStringList lines;
    for (int line = 1; line <= count; ++line)
        lines.append(QStringLiteral("line %1").arg(line));
    return lines.join(QLatin1Char('\n')) + (finalLineFeed ? QStringLiteral("\n") : QString());
}

} // namespace

class TestRunProgressText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // US English makes 1234567 format as "1,234,567" in the expected strings; cleanupTestCase
    // returns the process default to the C locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void formatRunDuration_data();
    void formatRunDuration();
    void runLogSummary_data();
    void runLogSummary();
    void lineCountFollowsTheLocale();
    void diagnosticCounts();
    void runLogTail_data();
    void runLogTail();
    void progressPercent_data();
    void progressPercent();
    void logFilterRawValues();
};

void TestRunProgressText::formatRunDuration_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << 0.0 << QStringLiteral("0.0s");
    QTest::newRow("one decimal") << 12.34 << QStringLiteral("12.3s");
    QTest::newRow("just under a minute") << 59.94 << QStringLiteral("59.9s");
    QTest::newRow("rounds up to 60.0s below a minute") << 59.96 << QStringLiteral("60.0s");
    QTest::newRow("exactly a minute") << 60.0 << QStringLiteral("1m 0s");
    QTest::newRow("rounded to whole seconds") << 125.6 << QStringLiteral("2m 6s");
    QTest::newRow("half a second away from zero") << 89.5 << QStringLiteral("1m 30s");
    QTest::newRow("minutes never fold into hours") << 4503.0 << QStringLiteral("75m 3s");
}

void TestRunProgressText::formatRunDuration()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(RunProgressText::formatRunDuration(seconds), expected);
}

// The rows show errors outrank warnings: a list with 1 error and 2 warnings reports only "1
// error", and errors appear even with warnings hidden. Diagnostics come before the line count, an
// empty list with warnings shown adds "no warnings" after it, and "1 lines" keeps the plural.
void TestRunProgressText::runLogSummary_data()
{
    QTest::addColumn<qint64>("lineCount");
    QTest::addColumn<QList<BuildDiagnostic>>("diagnostics");
    QTest::addColumn<bool>("showsWarnings");
    QTest::addColumn<QString>("expected");
    const QList<BuildDiagnostic> none;
    const QList<BuildDiagnostic> twoWarnings{warning(), warning(QStringLiteral("other"))};
    const QList<BuildDiagnostic> mixed{warning(), error(), warning(QStringLiteral("w2"))};
    QTest::newRow("one line, nothing found, warnings shown")
            << qint64(1) << none << true << QStringLiteral("1 lines · no warnings");
    QTest::newRow("one line, nothing found, warnings hidden")
            << qint64(1) << none << false << QStringLiteral("1 lines");
    QTest::newRow("grouped line count")
            << qint64(1234567) << none << false << QStringLiteral("1,234,567 lines");
    QTest::newRow("warnings shown")
            << qint64(88) << twoWarnings << true << QStringLiteral("2 warnings · 88 lines");
    QTest::newRow("only warnings, hidden")
            << qint64(88) << twoWarnings << false << QStringLiteral("88 lines");
    QTest::newRow("one warning") << qint64(3) << QList<BuildDiagnostic>{warning()} << true
                                 << QStringLiteral("1 warning · 3 lines");
    QTest::newRow("errors and warnings count the errors alone")
            << qint64(1204) << mixed << true << QStringLiteral("1 error · 1,204 lines");
    QTest::newRow("errors with warnings hidden")
            << qint64(5) << QList<BuildDiagnostic>{error(), error()} << false
            << QStringLiteral("2 errors · 5 lines");
}

void TestRunProgressText::runLogSummary()
{
    QFETCH(qint64, lineCount);
    QFETCH(QList<BuildDiagnostic>, diagnostics);
    QFETCH(bool, showsWarnings);
    QFETCH(QString, expected);
    QCOMPARE(RunProgressText::runLogSummary(lineCount, diagnostics, showsWarnings), expected);
}

// The last line restores the US English default from initTestCase so later tests see the same
// grouping; the C locale groups nothing.
void TestRunProgressText::lineCountFollowsTheLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(RunProgressText::lineCountText(1234567), QStringLiteral("1.234.567 lines"));
    QLocale::setDefault(QLocale::c());
    QCOMPARE(RunProgressText::lineCountText(1234567), QStringLiteral("1234567 lines"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestRunProgressText::diagnosticCounts()
{
    using namespace BuildDiagnosticCounts;
    const QList<BuildDiagnostic> mixed{warning(), error(), warning(QStringLiteral("w2"))};
    QCOMPARE(errorCount(mixed), 1);
    QCOMPARE(warningCount(mixed), 2);
    QCOMPARE(mostSevereKind(mixed), BuildDiagnostic::Kind::error);
    QCOMPARE(mostSevereKind({warning()}), BuildDiagnostic::Kind::warning);
    // An empty list has no most severe kind, so the result is nullopt rather than a default kind.
    QCOMPARE(mostSevereKind({}), std::nullopt);
}

void TestRunProgressText::runLogTail_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedFirstLine");
    QTest::addColumn<QString>("expectedLastLine");
    QTest::addColumn<int>("expectedLines");
    QTest::newRow("250 lines start at line 51")
            << numberedLines(250, false) << QStringLiteral("line 51") << QStringLiteral("line 250")
            << 200;
    QTest::newRow("a final line feed starts at line 52 and ends empty")
            << numberedLines(250, true) << QStringLiteral("line 52") << QString() << 200;
    QTest::newRow("fewer lines are all kept")
            << numberedLines(3, false) << QStringLiteral("line 1") << QStringLiteral("line 3") << 3;
    QTest::newRow("exactly 200 lines") << numberedLines(200, false) << QStringLiteral("line 1")
                                       << QStringLiteral("line 200") << 200;
    QTest::newRow("201 lines drop the first")
            << numberedLines(201, false) << QStringLiteral("line 2") << QStringLiteral("line 201")
            << 200;
    QTest::newRow("empty lines count")
            << QStringLiteral("a\n\n\nb") << QStringLiteral("a") << QStringLiteral("b") << 4;
    QTest::newRow("empty log") << QString() << QString() << QString() << 1;
}

void TestRunProgressText::runLogTail()
{
    QFETCH(QString, text);
    QFETCH(QString, expectedFirstLine);
    QFETCH(QString, expectedLastLine);
    QFETCH(int, expectedLines);
    const QString tail = RunProgressText::runLogTail(text);
    // Splitting the tail again counts a trailing empty piece as a line, which is what the
    // final-feed row checks.
    const QStringList lines = tail.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), expectedLines);
    QCOMPARE(lines.first(), expectedFirstLine);
    QCOMPARE(lines.last(), expectedLastLine);
    // The same lines as splitting the whole text would give.
    QCOMPARE(lines,
             text.split(QLatin1Char('\n')).mid(qMax(0, text.count(QLatin1Char('\n')) + 1 - 200)));
}

void TestRunProgressText::progressPercent_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("expected");
    // The percentage is truncated, not rounded: 0.999 gives 99, not 100.
    QTest::newRow("cut, not rounded") << 0.999 << QStringLiteral("99 percent");
    QTest::newRow("full") << 1.0 << QStringLiteral("100 percent");
    QTest::newRow("empty") << 0.0 << QStringLiteral("0 percent");
    QTest::newRow("curve start") << 0.15 << QStringLiteral("15 percent");
}

void TestRunProgressText::progressPercent()
{
    QFETCH(double, fraction);
    QFETCH(QString, expected);
    QCOMPARE(RunProgressText::progressPercentText(fraction), expected);
}

void TestRunProgressText::logFilterRawValues()
{
    QStringList raw;
    QStringList titles;
    // Each filter must survive a round trip through its raw value, in the order all, warnings,
    // errors.
    for (RunLogFilter filter : allRunLogFilters()) {
        raw.append(toRawValue(filter));
        titles.append(displayTitle(filter));
        QCOMPARE(parseRunLogFilter(toRawValue(filter)), filter);
    }
    QCOMPARE(raw,
             (QStringList{
                     QStringLiteral("all"), QStringLiteral("warnings"), QStringLiteral("errors")}));
    QCOMPARE(titles,
             (QStringList{
                     QStringLiteral("All"), QStringLiteral("Warnings"), QStringLiteral("Errors")}));
    // Parsing needs an exact raw value: the capitalised title, a singular form, an empty string
    // and a leading space are all rejected.
    for (const char *other : {"All", "error", "", " all"})
        QCOMPARE(parseRunLogFilter(QString::fromLatin1(other)), std::nullopt);
}

// Registers the class with the shared test main so it runs with the other suites.
QS_REGISTER_TEST(TestRunProgressText);
#include "tst_RunProgressText.moc"

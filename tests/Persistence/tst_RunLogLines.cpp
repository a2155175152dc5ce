/*
 * Checks the fast line scans of BuildOutputLines and RunLogLines against plain QString searches.
 * One test checks that no non-surrogate code unit from 0x80 to 0xFFFF, standing in for a letter of
 * the four searched words, is matched by QString's case-insensitive search, so that an ASCII-only
 * comparison can agree with it. Another compares failure and error detection on strings and on raw
 * UTF-8 bytes. The last feeds each text to RunLogLines::Tally in two parts at every split, and
 * also one code unit at a time, and requires the running summary to match a count of the whole
 * text.
 */
#include "Models/BuildOutputLines.h"
#include "Services/RunLogLines.h"
#include "support/TestMain.h"

#include <QTest>

namespace {

// The summary as a reader of the whole text would count it with QString's own searches: what
// the fast searches and the running tally must agree with.
RunLogLines::Summary countedWithQString(QStringView text)
{
    // Empty text gives a default-constructed summary. Otherwise byteCount is the UTF-8 length, and
    // each piece counts as one line, including a last piece without a line feed.
    RunLogLines::Summary summary;
    if (text.isEmpty())
        return summary;
    summary.byteCount = text.toUtf8().size();
    RunLogLines::forEachPiece(text, [&](QStringView piece) {
        ++summary.lineCount;
        // contains() gives a bool, so a piece adds at most one error however many it holds:
        // "error: a error: b warning: c" counts one error and one warning.
        summary.errorCount += piece.contains(QLatin1StringView("error:"), Qt::CaseInsensitive);
        summary.warningCount += piece.contains(QLatin1StringView("warning:"), Qt::CaseInsensitive);
        // Stage names are listed once each, in order of first appearance; a repeated header adds
        // nothing.
        if (const auto name = RunLogLines::stageHeaderName(piece);
            name && !summary.stages.contains(*name))
            summary.stages.append(name->toString());
    });
    return summary;
}

bool failsWithQString(QStringView piece)
{
    // A failure is "error:" anywhere, "failed" at the start or after a space, or "timed out"
    // anywhere, all without regard to case; so "unfailed" and "step\tfailed" do not count.
    return piece.contains(QLatin1StringView("error:"), Qt::CaseInsensitive)
            || piece.contains(QLatin1StringView(" failed"), Qt::CaseInsensitive)
            || piece.startsWith(QLatin1StringView("failed"), Qt::CaseInsensitive)
            || piece.contains(QLatin1StringView("timed out"), Qt::CaseInsensitive);
}

} // namespace

class TestRunLogLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyAsciiCapitalsFoldToTheSearchedLetters();
    void failureLines_data();
    void failureLines();
    void tallyAgreesWithAWholeCountAtEverySplit_data();
    void tallyAgreesWithAWholeCountAtEverySplit();
};

void TestRunLogLines::onlyAsciiCapitalsFoldToTheSearchedLetters()
{
    // The searches compare ASCII letters only. That is right as long as no other character, put
    // in place of any one character of what they look for, is still found by QString.
    const QList<QLatin1StringView> needles{QLatin1StringView("error:"),
                                           QLatin1StringView("warning:"),
                                           QLatin1StringView(" failed"),
                                           QLatin1StringView("timed out")};
    // That is 63,360 code units (the 65,408 from 0x80 through 0xFFFF, less 2,048 surrogates), each
    // tried at all 30 positions of the four needles.
    for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
        if (QChar::isSurrogate(code))
            continue;
        for (const QLatin1StringView needle : needles) {
            for (qsizetype at = 0; at < needle.size(); ++at) {
                QString text = needle.toString();
                // Only one position changes per try, so any match would have to come from this one
                // substituted character.
                text[at] = QChar(char16_t(code));
                if (QStringView(text).contains(needle, Qt::CaseInsensitive))
                    QFAIL(qPrintable(QStringLiteral("U+%1 is found as '%2' in \"%3\"")
                                             .arg(quint32(code), 4, 16, QLatin1Char('0'))
                                             .arg(needle.at(at))
                                             .arg(needle)));
            }
        }
    }
}

void TestRunLogLines::failureLines_data()
{
    QTest::addColumn<QString>("piece");
    QTest::newRow("error in capitals") << QStringLiteral("a.swift:1: ERROR: x");
    QTest::newRow("error without colon") << QStringLiteral("error without colon");
    QTest::newRow("colon first") << QStringLiteral(":error");
    QTest::newRow("failed after a space") << QStringLiteral("Build FaIlEd");
    QTest::newRow("failed after a letter") << QStringLiteral("unfailed step");
    QTest::newRow("failed after a tab") << QStringLiteral("step\tfailed");
    QTest::newRow("failed first") << QStringLiteral("Failed to launch");
    QTest::newRow("failed cut short") << QStringLiteral("it faile");
    QTest::newRow("timed out") << QStringLiteral("Launch TIMED OUT");
    QTest::newRow("timed out cut short") << QStringLiteral("timed ou");
    QTest::newRow("dotted capital I") << QString::fromUtf8("FA\xC4\xB0LED");
    QTest::newRow("Kelvin and long s") << QString::fromUtf8("\xE2\x84\xAA \xC5\xBF failed");
    QTest::newRow("empty") << QString();
}

void TestRunLogLines::failureLines()
{
    QFETCH(QString, piece);
    // The reference decides each row, so the rows need no expected column; the string and byte
    // overloads must both agree with it.
    QCOMPARE(BuildOutputLines::tellsOfFailure(piece), failsWithQString(piece));
    // The bytes of a retained log are tested as they are, not decoded.
    QCOMPARE(BuildOutputLines::tellsOfFailure(QByteArrayView(piece.toUtf8())),
             failsWithQString(piece));
    // mentionsError is the narrower test, "error:" alone, so ":error" and "error without colon"
    // give false.
    QCOMPARE(BuildOutputLines::mentionsError(piece),
             piece.contains(QLatin1StringView("error:"), Qt::CaseInsensitive));
}

void TestRunLogLines::tallyAgreesWithAWholeCountAtEverySplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one unfinished piece") << QStringLiteral("Error: x");
    QTest::newRow("final line feed") << QStringLiteral("a\nb\n");
    QTest::newRow("two matches in one piece") << QStringLiteral("error: a error: b warning: c\n");
    QTest::newRow("words across line ends")
            << QStringLiteral("err\nor: no\nwarn\r\ning: no\nwarning\n:\n");
    QTest::newRow("headers") << QStringLiteral(
            "=== Quillstem stage: build ===\r\n=== Quillstem stage: build ===\n"
            "\n=== Quillstem stage: odd name ===\n=== Quillstem stage:  ===\n"
            "=== Quillstem stage: launch ===");
    QTest::newRow("header with a carriage return last")
            << QStringLiteral("x\n=== Quillstem stage: runtime ===\r");
    QTest::newRow("non-ASCII around matches") << QString::fromUtf8(
            "\xC3\xA9rror: \xE2\x80\x98x\xE2\x80\x99 ERROR:\xF0\x9F\x98\x80\nWARNING:\n");
}

void TestRunLogLines::tallyAgreesWithAWholeCountAtEverySplit()
{
    QFETCH(QString, text);
    const RunLogLines::Summary expected = countedWithQString(text);
    QCOMPARE(RunLogLines::summarize(text), expected);
    // The text as it would arrive in two pieces, and one code unit at a time.
    for (qsizetype split = 0; split <= text.size(); ++split) {
        RunLogLines::Tally tally;
        // add takes the text so far and the number of code units already given; here none were
        // given before.
        tally.add(QStringView(text).first(split), 0);
        const QStringView head = QStringView(text).first(split);
        QCOMPARE(tally.summary(head, head.toUtf8().size()), countedWithQString(head));
        // The whole text is passed with split as the count already added, so only the rest is new
        // to the tally.
        tally.add(text, split);
        QCOMPARE(tally.summary(text, expected.byteCount), expected);
    }
    RunLogLines::Tally byUnits;
    for (qsizetype end = 1; end <= text.size(); ++end)
        byUnits.add(QStringView(text).first(end), end - 1);
    QCOMPARE(byUnits.summary(text, expected.byteCount), expected);
}

QS_REGISTER_TEST(TestRunLogLines);
#include "tst_RunLogLines.moc"

/*
 * Checks RunLogText, which takes output in pieces and keeps running counts of lines (each finished
 * line is passed to a callback), grapheme characters, UTF-8 bytes, the unterminated pending line
 * and a summary. Each count is compared with a value recomputed from the whole text:
 * QTextBoundaryFinder graphemes, toUtf8 size and RunLogLines::summarize. The tests also require
 * that splitting the input at any code unit changes nothing. They cover the character cap, which
 * truncates once and appends a notice, reading text back from a UTF-8 byte offset, and the full
 * recount after setText.
 */
#include "Services/RunLogText.h"
#include "support/TestMain.h"

#include <QTextBoundaryFinder>

class TestRunLogText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void carriageReturnAndLineFeedInOnePiece();
    void countsDoNotDependOnHowThePiecesFell_data();
    void countsDoNotDependOnHowThePiecesFell();
    void truncatesOnceAtTheCap();
    void aTextExactlyAtTheCapIsKept();
    void theCapNeverCutsACharacter();
    void textFromUtf8Offset_data();
    void textFromUtf8Offset();
    void setTextCountsTheWholeTextAgain();

private:
    // Reference count of user-perceived characters, independent of RunLogText: it counts the
    // boundaries after the start, and toNextBoundary returns -1 past the end. For "ab" the
    // boundaries at 1 and 2 give 2.
    static qint64 graphemes(const QString &text)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qint64 count = 0;
        while (finder.toNextBoundary() != -1)
            ++count;
        return count;
    }
};

void TestRunLogText::carriageReturnAndLineFeedInOnePiece()
{
    RunLogText log;
    QStringList lines;
    const auto collect = [&](QStringView line) {
        lines.append(line.toString());
    };
    // CR LF counts as one line end, so only "a" is delivered and "b" stays pending. The three
    // characters are a, the CR LF pair as one grapheme, and b.
    log.append(u"a\r\nb", collect);
    QCOMPARE(log.lineCount(), 1);
    QCOMPARE(lines, QStringList{QStringLiteral("a")});
    QCOMPARE(log.pendingLine(), QStringLiteral("b"));
    QCOMPARE(log.characterCount(), 3);
    // A lone LF ends the pending line, so "b" is delivered and nothing is left pending.
    log.append(u"\n", collect);
    QCOMPARE(log.lineCount(), 2);
    QCOMPARE(lines.last(), QStringLiteral("b"));
    QCOMPARE(log.pendingLine(), QString());
}

// The rows mix CR LF, lone CR and lone LF, and line terminators beyond those. They also include
// characters made of several code units, including surrogate pairs, so both line ends and
// graphemes can straddle a cut.
void TestRunLogText::countsDoNotDependOnHowThePiecesFell_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF lines") << QStringLiteral("one\r\ntwo\r\n\r\nthree\rfour\n");
    QTest::newRow("every terminator") << QString::fromUtf8("a\nb\x0B"
                                                           "c\x0C"
                                                           "d\re\xC2\x85"
                                                           "f\xE2\x80\xA8g\xE2\x80\xA9h\r\n");
    QTest::newRow("combining marks")
            << QString::fromUtf8("cafe\xCC\x81 e\xCC\x81\xCC\x81 x\n\xCC\x81y\n");
    QTest::newRow("emoji and flags") << QString::fromUtf8(
            "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB ok \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\n");
    QTest::newRow("stages, errors and warnings")
            << QStringLiteral("\n=== Quillstem stage: build ===\r\nmain.swift:1: error: "
                              "x\nWarning: y\r\n=== Quillstem stage: launch ===");
    QTest::newRow("quotes in a build line")
            << QString::fromUtf8("note: Using \xE2\x80\x98-\xE2\x80\x99 "
                                 "identity\r\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n");
}

void TestRunLogText::countsDoNotDependOnHowThePiecesFell()
{
    QFETCH(QString, text);
    QStringList wholeLines;
    RunLogText whole;
    whole.append(text, [&](QStringView line) { wholeLines.append(line.toString()); });
    // Each whole-text count must equal its independent reference, and the result is the baseline
    // for every split below.
    QCOMPARE(whole.characterCount(), graphemes(text));
    QCOMPARE(whole.utf8ByteCount(), text.toUtf8().size());
    QCOMPARE(whole.lineCount(), wholeLines.size());
    QCOMPARE(whole.summary(), RunLogLines::summarize(text));

    // Every place a pipe could cut the output, surrogate pairs included.
    for (qsizetype cut = 1; cut < text.size(); ++cut) {
        RunLogText split;
        QStringList lines;
        const auto collect = [&](QStringView line) {
            lines.append(line.toString());
        };
        // first(cut) and sliced(cut) can separate a CR from its LF, a base from its combining
        // mark, or the halves of a surrogate pair. RunLogText must carry that state across appends
        // to reach the same counts.
        split.append(QStringView(text).first(cut), collect);
        split.append(QStringView(text).sliced(cut), collect);
        // Each failure message carries the cut index, so a failure names the split that broke.
        const QByteArray where = QByteArray::number(cut);
        QVERIFY2(split.text() == text, where.constData());
        QVERIFY2(lines == wholeLines, where.constData());
        QVERIFY2(split.lineCount() == whole.lineCount(), where.constData());
        QVERIFY2(split.characterCount() == whole.characterCount(), where.constData());
        QVERIFY2(split.utf8ByteCount() == whole.utf8ByteCount(), where.constData());
        QVERIFY2(split.pendingLine() == whole.pendingLine(), where.constData());
        QVERIFY2(split.summary() == whole.summary(), where.constData());
    }
}

void TestRunLogText::truncatesOnceAtTheCap()
{
    // Cap of 100 characters: 89 x plus the newline make 90, so only 10 of the next 20 characters
    // fit.
    RunLogText log(100);
    log.append(QString(89, QLatin1Char('x')) + QLatin1Char('\n'), {});
    QCOMPARE(log.characterCount(), 90);
    // append returns what it kept, the first 10 characters followed by the notice, rather than the
    // piece it was given.
    const QString kept = log.append(QStringLiteral("0123456789abcdefghij"), {});
    QCOMPARE(kept, QStringLiteral("0123456789") + RunLogText::truncationNotice());
    QVERIFY(log.didTruncate());
    QVERIFY(log.text().endsWith(QStringLiteral(
            "0123456789\n\n[Quillstem truncated this log after 20 million characters.]\n")));
    // The notice's three line ends are counted: the cut line, the empty line, the notice.
    QCOMPARE(log.lineCount(), 4);
    const QString before = log.text();
    // After truncation, later appends keep nothing and return an empty string. Text, line count
    // and summary stay frozen.
    QVERIFY(log.append(QStringLiteral("\n=== Quillstem stage: runtime ===\n"), {}).isEmpty());
    QCOMPARE(log.text(), before);
    QCOMPARE(log.lineCount(), 4);
    QCOMPARE(log.summary(), RunLogLines::summarize(before));
}

void TestRunLogText::aTextExactlyAtTheCapIsKept()
{
    // 90 + 9 = 99 characters, then "z" reaches exactly 100. Reaching the cap does not truncate;
    // only the next character does, and the notice then follows "z".
    RunLogText log(100);
    log.append(QString(90, QLatin1Char('x')), {});
    // CR LF is one character: 10 characters in 11 code units.
    log.append(QStringLiteral("12345678\r\n"), {});
    QCOMPARE(log.characterCount(), 99);
    log.append(QStringLiteral("z"), {});
    QCOMPARE(log.characterCount(), 100);
    QVERIFY(!log.didTruncate());
    log.append(QStringLiteral("!"), {});
    QVERIFY(log.didTruncate());
    QVERIFY(log.text().endsWith(QStringLiteral("z") + RunLogText::truncationNotice()));
}

void TestRunLogText::theCapNeverCutsACharacter()
{
    // The cap counts graphemes: "ab" plus two accented characters make 4. The third is dropped
    // whole rather than split into its code units, and the notice's leading newline follows.
    RunLogText log(4);
    log.append(QStringLiteral("ab"), {});
    // Three characters of two code units each: only the first fits whole.
    const QString accented = QString::fromUtf8("e\xCC\x81");
    log.append(accented + accented + accented, {});
    QVERIFY(log.text().startsWith(QStringLiteral("ab") + accented + accented + QLatin1Char('\n')));
    QVERIFY(log.didTruncate());
}

void TestRunLogText::textFromUtf8Offset_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QStringLiteral("hello\nworld\n");
    QTest::newRow("two to four bytes")
            << QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x80\x98q\xE2\x80\x99 \xF0\x9F\x98\x80!");
    // Long enough for several checkpoints; the offsets probed below reach across them.
    QString long_;
    // 20000 lines, each mixing two-, three- and four-byte characters, so byte offsets and
    // code-unit positions drift far apart.
    for (int i = 0; i < 20000; ++i)
        long_ += QString::fromUtf8("line \xE2\x80\x98%1\xE2\x80\x99 \xF0\x9F\x98\x80\n").arg(i);
    QTest::newRow("long") << long_;
}

void TestRunLogText::textFromUtf8Offset()
{
    QFETCH(QString, text);
    RunLogText log;
    // In pieces of odd sizes, as a pipe delivers them.
    for (qsizetype at = 0; at < text.size(); at += 1000)
        log.append(QStringView(text).sliced(at, std::min<qsizetype>(1000, text.size() - at)), {});
    const QByteArray bytes = text.toUtf8();
    QCOMPARE(log.utf8ByteCount(), bytes.size());
    // For long texts, a stride of 997 bytes keeps the number of probes small while landing at many
    // positions within lines and characters. Short texts are probed at every byte.
    const qsizetype step = bytes.size() > 1000 ? 997 : 1;
    for (qsizetype offset = 0; offset <= bytes.size(); offset += step) {
        // An offset can fall inside a multi-byte sequence. The expected text is whatever
        // QString::fromUtf8 makes of the bytes from there, and the log must agree with that
        // decoding.
        const QString expected = QString::fromUtf8(bytes.mid(offset));
        QVERIFY2(log.textFromUtf8Offset(offset) == expected,
                 QByteArray::number(offset).constData());
    }
    // Offsets are clamped: a negative offset gives the whole text, and one past the end gives an
    // empty string.
    QCOMPARE(log.textFromUtf8Offset(-5), text);
    QCOMPARE(log.textFromUtf8Offset(bytes.size() + 10), QString());
}

void TestRunLogText::setTextCountsTheWholeTextAgain()
{
    // The pending "old\r" must not survive setText, or its CR would pair with a later LF.
    RunLogText log;
    log.append(QStringLiteral("old\r"), {});
    QStringList lines;
    // setText delivers a, b and c, since the trailing CR ends c. That is 3 lines and 6 characters:
    // a, LF, b, CR LF, c, CR.
    log.setText(QStringLiteral("a\nb\r\nc\r"),
                [&](QStringView line) { lines.append(line.toString()); });
    QCOMPARE(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(log.lineCount(), 3);
    QCOMPARE(log.characterCount(), 6);
    // The text's own final CR and a following LF are one line end.
    log.append(QStringLiteral("\nd\n"), [&](QStringView line) { lines.append(line.toString()); });
    // The leading LF joins the pending CR and adds no line; only the LF after d does, giving 4.
    QCOMPARE(log.lineCount(), 4);
    QCOMPARE(lines.last(), QStringLiteral("d"));
    // Nothing of the replaced text is left in what the readers count.
    QCOMPARE(log.summary(), RunLogLines::summarize(log.text()));
}

QS_REGISTER_TEST(TestRunLogText);
#include "tst_RunLogText.moc"

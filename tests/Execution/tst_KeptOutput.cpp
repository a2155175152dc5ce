/*
 * KeptOutput keeps up to headLimit bytes from the start of a child's output and the last tailLimit
 * bytes of the rest. droppedBytes() reports whether anything in between was lost. These tests feed
 * the same bytes through append() in different chunkings and check two things: bytes() for the raw
 * head and tail, and text() for the decoded form. Once bytes were dropped, text() cuts the head
 * and tail back to whole lines and joins them with an ellipsis line.
 */
#include "Process/KeptOutput.h"
#include "support/TestMain.h"

// The bounded copy a run keeps of a child's output.
class TestKeptOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsEverythingWithinTheLimits();
    void keepsTheHeadAndATail_data();
    void keepsTheHeadAndATail();
    void keptTextIsWholeLines_data();
    void keptTextIsWholeLines();
    void howChunksArriveDoesNotMatter();
};

// Ten bytes against limits of 4 and 6 fill both exactly, and the empty chunk must change nothing.
void TestKeptOutput::keepsEverythingWithinTheLimits()
{
    KeptOutput kept(4, 6);
    kept.append("abc");
    kept.append("");
    kept.append("defghij");
    QCOMPARE(kept.bytes(), QByteArray("abcdefghij"));
    QVERIFY(!kept.droppedBytes());
    // Nothing is left out, so nothing is cut: fragments stay as they came.
    QCOMPARE(kept.text(), QStringLiteral("abcdefghij"));
}

void TestKeptOutput::keepsTheHeadAndATail_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArray>("kept");
    // With a head of 4 and a tail of 6, sixteen bytes keep 0123 and the last six, abcdef, however
    // the chunks fall.
    QTest::newRow("one large chunk")
            << QByteArrayList{"0123456789abcdef"} << QByteArray("0123abcdef");
    QTest::newRow("many small chunks")
            << QByteArrayList{"01", "23", "45", "67", "89", "ab", "cd", "ef"}
            << QByteArray("0123abcdef");
    // The first chunk fills the head exactly, so all of the second chunk feeds the tail, and of
    // its 14 bytes only cdefgh survive.
    QTest::newRow("head filled exactly, then much more")
            << QByteArrayList{"0123", "456789abcdefgh"} << QByteArray("0123cdefgh");
    // The 32-byte middle chunk leaves uvwxyz in the tail, and the final single byte still pushes u
    // out, ending at vwxyz!.
    QTest::newRow("more than twice the tail after the head")
            << QByteArrayList{"0123", "456789abcdefghijklmnopqrstuvwxyz", "!"}
            << QByteArray("0123vwxyz!");
}

void TestKeptOutput::keepsTheHeadAndATail()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArray, kept);
    KeptOutput output(4, 6);
    for (const QByteArray &chunk : chunks)
        output.append(chunk);
    QCOMPARE(output.bytes(), kept);
    // Every row overflows the limits, so droppedBytes() must report it.
    QVERIFY(output.droppedBytes());
}

void TestKeptOutput::keptTextIsWholeLines_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("headLimit");
    QTest::addColumn<int>("tailLimit");
    QTest::addColumn<QString>("kept");

    // Line lengths are 4, 4, 6, 5, 5 and 4 bytes, 28 in all. A tail of 10 therefore starts at byte
    // 18, the line feed that ends four, and that fragment is cut. A tail of 9 starts at five
    // itself, after a line end, and is kept whole.
    const QByteArray lines("one\ntwo\nthree\nfour\nfive\nsix\n");
    QTest::newRow("head ends at a line end, tail begins inside a line")
            << lines << 8 << 10 << QStringLiteral("one\ntwo\n\u2026\nfive\nsix\n");
    QTest::newRow("tail begins right after a line end")
            << lines << 8 << 9 << QStringLiteral("one\ntwo\n\u2026\nfive\nsix\n");
    // Six head bytes end inside two, so the head is cut back to one and its line feed.
    QTest::newRow("head cut inside a line")
            << lines << 6 << 9 << QStringLiteral("one\n\u2026\nfive\nsix\n");
    // No line end falls in the first ten bytes, so nothing of the head survives. The 30-byte tail,
    // 24 x's and then last, is cut to last alone.
    QTest::newRow("head without a line end, tail without a line start") << QByteArray(100, 'x')
                    + "\nlast\n" << 10 << 30 << QStringLiteral("\u2026\nlast\n");
    QTest::newRow("a single line longer than both")
            << QByteArray(100, 'x') << 10 << 30 << QStringLiteral("\u2026\n");
    // Eighteen bytes with head 4 and tail 7: the tail is ee, a line feed and four. It loses ee and
    // keeps the unterminated four.
    QTest::newRow("output without a final line end")
            << QByteArray("one\ntwo\nthree\nfour") << 4 << 7 << QStringLiteral("one\n\u2026\nfour");
    // Lines here are 5, 5, 7 and 6 bytes. A tail of 7 starts at the line feed after three's
    // carriage return, which is not a line end before that feed, so only four survives. A tail of
    // 13 starts at three itself.
    QTest::newRow("tail begins between a carriage return and its line feed")
            << QByteArray("one\r\ntwo\r\nthree\r\nfour\r\n") << 5 << 7
            << QStringLiteral("one\r\n\u2026\nfour\r\n");
    QTest::newRow("tail begins after a carriage return and its line feed")
            << QByteArray("one\r\ntwo\r\nthree\r\nfour\r\n") << 5 << 13
            << QStringLiteral("one\r\n\u2026\nthree\r\nfour\r\n");
    // A head of 4 ends on one's carriage return, which counts as a line end in the head and is
    // kept before the ellipsis.
    QTest::newRow("head ends between a carriage return and its line feed")
            << QByteArray("one\r\ntwo\r\nthree\r\n") << 4 << 7
            << QStringLiteral("one\r\u2026\nthree\r\n");
    // The three-byte UTF-8 line separator ends lines like a line feed. The head of 6 ends right
    // after it, and the tail of 10 begins inside two, which is cut.
    QTest::newRow("a line separator ends a line")
            << QByteArray("one\xE2\x80\xA8two\nthree\xE2\x80\xA8") << 6 << 10
            << QStringLiteral("one\u2028\u2026\nthree\u2028");
    // "é" is cut by the head's end and "ü" by the tail's start.
    QTest::newRow("characters cut at the seams")
            << QByteArray("ab\n\xC3\xA9xyz12345678\xC3\xBC\ndone\n") << 4 << 7
            << QStringLiteral("ab\n\u2026\ndone\n");
    // The head of 3 is é and its line feed, and the tail of 3 is ü and its line feed right after a
    // line end, so both decode whole.
    QTest::newRow("characters whole at the seams")
            << QByteArray("\xC3\xA9\n\xC3\xA9xyz12345678\n\xC3\xBC\n") << 3 << 3
            << QStringLiteral("\u00E9\n\u2026\n\u00FC\n");
}

void TestKeptOutput::keptTextIsWholeLines()
{
    QFETCH(QByteArray, output);
    QFETCH(int, headLimit);
    QFETCH(int, tailLimit);
    QFETCH(QString, kept);

    KeptOutput whole(headLimit, tailLimit);
    whole.append(output);
    // Every row overflows its limits, so text() applies the line cutting.
    QVERIFY(whole.droppedBytes());
    QCOMPARE(whole.text(), kept);
}

void TestKeptOutput::howChunksArriveDoesNotMatter()
{
    // Byte by byte the tail is trimmed again and again: the byte before the kept tail is then
    // one that was trimmed away.
    QByteArray output;
    for (int line = 0; line < 200; ++line)
        output += "line " + QByteArray::number(line) + '\n';
    // Tail limits 40 to 47 move the tail's start through eight offsets of the nine-byte lines;
    // only 45 starts exactly at a line start.
    for (const int tailLimit : {40, 41, 42, 43, 44, 45, 46, 47}) {
        KeptOutput whole(21, tailLimit);
        whole.append(output);
        KeptOutput pieces(21, tailLimit);
        // Feeding one byte at a time must give the same bytes and text as a single append.
        for (const char byte : std::as_const(output))
            pieces.append(QByteArrayView(&byte, 1));
        QCOMPARE(pieces.bytes(), whole.bytes());
        QCOMPARE(pieces.text(), whole.text());
        QVERIFY(whole.text().startsWith(QStringLiteral("line 0\nline 1\nline 2\n\u2026\n")));
        QVERIFY(whole.text().endsWith(QStringLiteral("\nline 199\n")));
    }
}

QS_REGISTER_TEST(TestKeptOutput);
#include "tst_KeptOutput.moc"

/*
 * Tests grapheme handling in Graphemes: counting user-perceived characters, the UTF-16 length of a
 * prefix of n characters, and truncating text to n characters. QTextBoundaryFinder in grapheme
 * mode serves as the reference, through the local boundaries helper. Rows cover line ends,
 * combining marks, emoji sequences, flags and Hangul jamo.
 */
#include "Models/Graphemes.h"
#include "support/TestMain.h"

#include <QTextBoundaryFinder>

namespace {

// What the boundary finder says about the whole text, with no shortcut.
QList<qsizetype> boundaries(const QString &text)
{
    // Starting from 0 makes entry n the UTF-16 offset after n characters; the last entry is the
    // text's length.
    QList<qsizetype> result{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary returns -1 once there are no more boundaries.
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary())
        result.append(next);
    // Whatever the finder reports for empty text, the result becomes {0}, meaning zero characters.
    if (text.isEmpty())
        result = {0};
    return result;
}

} // namespace

class TestGraphemes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void count_data();
    void count();
    void prefixNeverSplitsACharacter_data();
    void prefixNeverSplitsACharacter();
    void truncated();
};

void TestGraphemes::count_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("characters");
    QTest::newRow("empty") << "" << qsizetype(0);
    QTest::newRow("ASCII") << "hello" << qsizetype(5);
    // A carriage return followed by a line feed is one character, but the reverse order is two.
    QTest::newRow("carriage return and line feed") << "a\r\nb" << qsizetype(3);
    QTest::newRow("line feed and carriage return") << "a\n\rb" << qsizetype(4);
    QTest::newRow("trailing carriage return") << "ab\r" << qsizetype(3);
    QTest::newRow("Latin-1") << u"caf\u00e9 \u00a9"_qs << qsizetype(6);
    QTest::newRow("combining accent") << u"cafe\u0301"_qs << qsizetype(4);
    // An accent after a line end does not join it and counts on its own.
    QTest::newRow("accent right after a line end") << u"a\r\n\u0301"_qs << qsizetype(3);
    QTest::newRow("accent first") << u"\u0301a"_qs << qsizetype(2);
    QTest::newRow("family emoji") << u"x\U0001F468\u200D\U0001F469\u200D\U0001F467y"_qs
                                  << qsizetype(3);
    // Four regional indicators pair up into two flags.
    QTest::newRow("flags") << u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"_qs << qsizetype(2);
    QTest::newRow("emoji with skin tone") << u"\U0001F44D\U0001F3FD!"_qs << qsizetype(2);
    // Leading, vowel and trailing jamo form one syllable.
    QTest::newRow("Hangul jamo") << u"\u1100\u1161\u11A8"_qs << qsizetype(1);
    QTest::newRow("copyright joined to an emoji") << u"ab\u00a9\u200D\U0001F525"_qs << qsizetype(3);
}

void TestGraphemes::count()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, characters);
    QCOMPARE(Graphemes::count(text), characters);
    // The count must also agree with the reference boundaries for every row.
    QCOMPARE(Graphemes::count(text), boundaries(text).size() - 1);
}

void TestGraphemes::prefixNeverSplitsACharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << "hello\r\nworld";
    QTest::newRow("accents") << u"e\u0301e\u0301\r\ne\u0301"_qs;
    QTest::newRow("emoji among text")
            << u"ok \U0001F468\u200D\U0001F469\u200D\U0001F467 ok\r\n\U0001F1E9\U0001F1EA"_qs;
    // A 300-character plain run comes before the line end and accents, so prefixes past that run
    // must still land on the reference boundaries.
    QTest::newRow("long plain prefix then an accent")
            << (QString(300, u'a') + u"\r\n\u0301b\u0308"_qs);
}

void TestGraphemes::prefixNeverSplitsACharacter()
{
    QFETCH(QString, text);
    const QList<qsizetype> expected = boundaries(text);
    // For every n from 0 to the count, the prefix length must equal the reference offset after n
    // characters.
    for (qsizetype n = 0; n < expected.size(); ++n)
        QCOMPARE(Graphemes::prefixLength(text, n), expected.at(n));
    // An n past the count gives the whole length, and a negative n gives 0.
    QCOMPARE(Graphemes::prefixLength(text, expected.size() + 5), text.size());
    QCOMPARE(Graphemes::prefixLength(text, -1), qsizetype(0));
}

void TestGraphemes::truncated()
{
    QCOMPARE(Graphemes::truncated(u"abc"_qs, 500), u"abc"_qs);
    QCOMPARE(Graphemes::truncated(u"abc"_qs, 2), u"ab"_qs);
    // Truncating to two characters keeps the whole CRLF, since it counts as one.
    QCOMPARE(Graphemes::truncated(u"a\r\nb"_qs, 2), u"a\r\n"_qs);
    // The combining accent stays with its e: four characters is "cafe" plus the accent.
    QCOMPARE(Graphemes::truncated(u"cafe\u0301s"_qs, 4), u"cafe\u0301"_qs);
    QCOMPARE(Graphemes::truncated(QString(), 3), QString());
}

QS_REGISTER_TEST(TestGraphemes);
#include "tst_Graphemes.moc"

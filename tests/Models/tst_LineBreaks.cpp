/*
 * Tests LineBreaks::forEachLine and LineBreaks::nonEmptyLines through data-driven QtTest tables.
 * forEachLine is expected to call its callback once for each ended line and to return the
 * unterminated tail as a view. It treats \n, \r, \r\n, \v, \f, U+0085, U+2028 and U+2029 as line
 * ends, but not tab. nonEmptyLines is expected to return each line that has at least one
 * character, including an unterminated last one.
 */
#include "Models/LineBreaks.h"
#include "support/TestMain.h"

class TestLineBreaks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forEachLine_data();
    void forEachLine();
    void carriageReturnAtTheEndOfAPieceEndsItsOwnLine();
    void nonEmptyLines_data();
    void nonEmptyLines();
};

void TestLineBreaks::forEachLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("rest");
    QTest::newRow("empty") << "" << QStringList() << "";
    QTest::newRow("no break") << "abc" << QStringList() << "abc";
    QTest::newRow("line feed") << "a\nb" << QStringList{u"a"_qs} << "b";
    QTest::newRow("carriage return and line feed are one end")
            << "a\r\nb\r\n"
            << QStringList{u"a"_qs, u"b"_qs} << "";
    // Only \r\n forms a pair: in \n\r the line feed ends "a" and the carriage return then ends a
    // second, empty line.
    QTest::newRow("line feed then carriage return are two")
            << "a\n\rb" << QStringList{u"a"_qs, u""_qs} << "b";
    QTest::newRow("two carriage returns") << "a\r\rb" << QStringList{u"a"_qs, u""_qs} << "b";
    QTest::newRow("vertical tab and form feed")
            << "a\vb\fc" << QStringList{u"a"_qs, u"b"_qs} << "c";
    QTest::newRow("next line") << "a\u0085b" << QStringList{u"a"_qs} << "b";
    QTest::newRow("line and paragraph separators")
            << "a\u2028b\u2029c" << QStringList{u"a"_qs, u"b"_qs} << "c";
    // A break ends a line even when nothing comes before it, so the two leading breaks give two
    // empty strings ahead of "x", and the trailing \n leaves an empty rest.
    QTest::newRow("empty lines count") << "\n\nx\n" << QStringList{u""_qs, u""_qs, u"x"_qs} << "";
    QTest::newRow("tab is no break") << "a\tb" << QStringList() << "a\tb";
    // Combining marks and precomposed letters pass through untouched, so the comparison is on the
    // exact code units.
    QTest::newRow("accented text")
            << "caf\u00e9\nna\u0308ive" << QStringList{u"caf\u00e9"_qs} << u"na\u0308ive"_qs;
}

void TestLineBreaks::forEachLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QString, rest);
    QStringList seen;
    // The callback copies each view with toString(), since the views point into text and are
    // compared after the call returns.
    const QStringView remainder = LineBreaks::forEachLine(
            text, [&seen](QStringView line) { seen.append(line.toString()); });
    QCOMPARE(seen, lines);
    QCOMPARE(remainder.toString(), rest);
}

void TestLineBreaks::carriageReturnAtTheEndOfAPieceEndsItsOwnLine()
{
    int ends = 0;
    const auto count = [&ends](QStringView) {
        ++ends;
    };
    // A \r at the end of one call is reported at once rather than held back for a possible \n. The
    // \n that starts the next call therefore ends a second, empty line, and ends reaches 2.
    QCOMPARE(LineBreaks::forEachLine(u"a\r", count), QStringView());
    QCOMPARE(LineBreaks::forEachLine(u"\nb", count), QStringView(u"b"));
    QCOMPARE(ends, 2);
}

void TestLineBreaks::nonEmptyLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only breaks") << "\r\n\n\u2028" << QStringList();
    QTest::newRow("unterminated last line")
            << "Xcode 16.4\nBuild version 16F6"
            << QStringList{u"Xcode 16.4"_qs, u"Build version 16F6"_qs};
    // Blank lines between entries are dropped, so "text\n\nUDID\n" yields two lines and no empty
    // string.
    QTest::newRow("blank line kept apart from an empty one") << "text\n\nUDID\n"
                                                             << QStringList{u"text"_qs, u"UDID"_qs};
    // Only lines with no characters at all are dropped; a line of spaces is kept as it is.
    QTest::newRow("spaces are not dropped") << "  \nx" << QStringList{u"  "_qs, u"x"_qs};
    QTest::newRow("mixed breaks") << "a\rb\r\nc\fd"
                                  << QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs};
}

void TestLineBreaks::nonEmptyLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(LineBreaks::nonEmptyLines(text), lines);
}

QS_REGISTER_TEST(TestLineBreaks);
#include "tst_LineBreaks.moc"

/*
 * Checks, row by row, that TextTail::lastLines keeps the end of a text within a byte budget and
 * marks any cut with an ellipsis, and that fittingStart never points past the end of the text.
 */
#include "Models/TextTail.h"
#include "support/TestMain.h"

// The end of a text kept within a number of bytes.
class TestTextTail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lastLines_data();
    void lastLines();
};

void TestTextTail::lastLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("kept");

    QTest::newRow("empty") << QString() << 16 << QString();
    QTest::newRow("fits whole") << QStringLiteral("one\ntwo") << 16 << QStringLiteral("one\ntwo");
    // The expected rows add up in UTF-8 bytes: the ellipsis takes 3 bytes and "\nsecond\nthird"
    // takes 13, filling the 16 allowed exactly, so the cut lands at a line start.
    QTest::newRow("cut at a line start") << QStringLiteral("first line\nsecond\nthird") << 16
                                         << QStringLiteral("\u2026\nsecond\nthird");
    // No line start fits in 8 bytes, so the cut falls inside the line: the ellipsis's 3 bytes plus
    // "vwxyz" make the 8.
    QTest::newRow("a last line too long")
            << QStringLiteral("abcdefghijklmnopqrstuvwxyz") << 8 << QStringLiteral("\u2026vwxyz");
}

void TestTextTail::lastLines()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, kept);
    QCOMPARE(TextTail::lastLines(text, bytes), kept);
    QCOMPARE(TextTail::fittingStart(text, bytes) <= text.size(), true);
}

QS_REGISTER_TEST(TestTextTail);
#include "tst_TextTail.moc"

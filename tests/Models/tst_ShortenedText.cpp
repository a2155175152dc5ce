/*
 * Runs ShortenedText::shortened against a character budget through a data table, and against a
 * caller-supplied fit test. The budget includes the ellipsis and counts whole user-perceived
 * characters, not UTF-16 units.
 */
#include "Models/ShortenedText.h"
#include "support/TestMain.h"

// Texts made to fit a tooltip or a menu row: cut after a whole word, else between characters.
class TestShortenedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toACharacterCount_data();
    void toACharacterCount();
    void toAWidth();
};

void TestShortenedText::toACharacterCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::addColumn<QString>("shortened");

    QTest::newRow("fits") << QStringLiteral("Building") << 8 << QStringLiteral("Building");
    QTest::newRow("after the last whole word that fits")
            << QStringLiteral("Last run failed: ContentView.swift:14:17: cannot find 'ItemRow'")
            << 40 << QStringLiteral("Last run failed:\u2026");
    // "alpha   beta" is 12 characters and the ellipsis makes 13, over 12. The cut falls after
    // alpha, and the following spaces are dropped.
    QTest::newRow("several spaces between words")
            << QStringLiteral("alpha   beta gamma") << 12 << QStringLiteral("alpha\u2026");
    // "alpha\tbeta" plus the ellipsis is 11, within 12, and the tab counts as a word separator.
    QTest::newRow("a tab ends a word too")
            << QStringLiteral("alpha\tbeta gamma") << 12 << QStringLiteral("alpha\tbeta\u2026");
    // With no separator in reach, 11 characters plus the ellipsis fill the budget of 12.
    QTest::newRow("one word longer than the room: between characters")
            << QStringLiteral("/Users/me/Projects/SampleApp/ContentView.swift") << 12
            << QStringLiteral("/Users/me/P\u2026");
    // Each emoji with its modifier is two code points but counts as one character. A budget of 3
    // keeps two of them plus the ellipsis.
    QTest::newRow("emoji with modifiers stay whole")
            << QStringLiteral("\U0001F44D\U0001F3FD").repeated(4) << 3
            << QStringLiteral("\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\u2026");
    QTest::newRow("letters with combining accents stay whole")
            << QStringLiteral("e\u0301e\u0301e\u0301e\u0301") << 3
            << QStringLiteral("e\u0301e\u0301\u2026");
    // With no room, the result is the ellipsis alone, so the output can exceed the budget.
    QTest::newRow("no room at all") << QStringLiteral("text") << 0 << QStringLiteral("\u2026");
}

void TestShortenedText::toACharacterCount()
{
    QFETCH(QString, text);
    QFETCH(int, characters);
    QFETCH(QString, shortened);
    QCOMPARE(ShortenedText::shortened(text, characters), shortened);
}

void TestShortenedText::toAWidth()
{
    // A wide letter takes three places: the word rule holds whatever "fits" measures.
    const auto width = [](QStringView text) {
        // W counts 3 and every other character counts 1, including the ellipsis.
        return text.size() + 2 * text.count(u'W');
    };
    const auto fitsIn = [&](int room) {
        return [=](QStringView text) {
            return width(text) <= room;
        };
    };
    const QString text = QStringLiteral("WWW www WWW www");
    // The full text measures 15 + 2 × 6 = 27, so room 27 returns it unchanged.
    QCOMPARE(ShortenedText::shortened(text, fitsIn(27)), text);
    // "WWW www WWW…" measures 23 + 1 = 24, within 26. At room 20 that is too wide, and "WWW www…"
    // at 14 is used instead.
    QCOMPARE(ShortenedText::shortened(text, fitsIn(26)), QStringLiteral("WWW www WWW\u2026"));
    QCOMPARE(ShortenedText::shortened(text, fitsIn(20)), QStringLiteral("WWW www\u2026"));
    QCOMPARE(ShortenedText::shortened(text, fitsIn(12)), QStringLiteral("WWW\u2026"));
    // "WWW…" measures 10, more than 9, and no whole word fits. The cut therefore falls between
    // characters: "WW…" measures 7.
    QCOMPARE(ShortenedText::shortened(text, fitsIn(9)), QStringLiteral("WW\u2026"));
}

QS_REGISTER_TEST(TestShortenedText);
#include "tst_ShortenedText.moc"

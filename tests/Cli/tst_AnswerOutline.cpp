/*
 * Checks CliAnswerOutline against what a JSON parser reads. decoded() turns a string's raw
 * contents, as written between its quotes, into text or refuses them. decodeInPieces() must hand
 * out the same text in pieces that never end on a high surrogate. add() can be fed a line cut
 * anywhere; text() must then equal the line with each over-long string's contents swapped for
 * marker(index), and longStrings() must give their spans in line order. Each slot builds its own
 * outline, so no state passes between rows or slots.
 */
#include "CliAnswerOutline.h"
#include "support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using OptionalText = std::optional<QString>;
// Lets a QTest data column hold std::optional<QString>; an empty optional stands for a refusal, a
// filled one for the text expected.
Q_DECLARE_METATYPE(OptionalText)

namespace {

// A string's contents longer than the outline keeps, made of `unit` repeated.
QByteArray longContents(const QByteArray &unit, qsizetype extra = 1)
{
    // Appends whole copies of `unit`, so the result may pass the target by up to one unit less a
    // byte: with a two-byte unit and extra 1 it stops at the first even size of at least
    // longestKeptString + 1. With extra 0 it can end exactly at the limit.
    QByteArray contents;
    while (contents.size() < CliAnswerOutline::longestKeptString + extra)
        contents += unit;
    return contents;
}

// The outline of `line` fed in the given pieces, one after the other.
CliAnswerOutline outlineOf(const QByteArray &line, const QList<qsizetype> &cuts)
{
    // `cuts` must rise and stay inside the line; each piece runs from the previous cut to this
    // one, so a 10-byte line cut at {3, 7} is fed as [0,3), [3,7), [7,10).
    CliAnswerOutline outline;
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        outline.add(QByteArrayView(line).sliced(at, cut - at));
        at = cut;
    }
    // The tail after the last cut; with no cuts at all this is the whole line in one call.
    outline.add(QByteArrayView(line).sliced(at));
    return outline;
}

} // namespace

// The tool reads an answer line as it passes, keeping all but its long strings, and decodes a
// string's JSON text itself: the line may arrive cut anywhere, and what it keeps and decodes is
// what a JSON parser reads there.
class TestAnswerOutline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesAStringAsJsonDoes_data();
    void decodesAStringAsJsonDoes();
    void decodesInPiecesAsWhole_data();
    void decodesInPiecesAsWhole();
    void outlinesALineCutAnywhere_data();
    void outlinesALineCutAnywhere();
};

void TestAnswerOutline::decodesAStringAsJsonDoes_data()
{
    // `written` is the raw bytes between a string's quotes.
    QTest::addColumn<QByteArray>("written");
    // `decoded` is the text expected from those bytes, or no value when they must be refused.
    QTest::addColumn<OptionalText>("decoded");

    QTest::newRow("plain") << QByteArray("Build succeeded")
                           << OptionalText(QString::fromUtf16(u"Build succeeded"));
    // Empty contents are accepted and give empty text, not a refusal.
    QTest::newRow("empty") << QByteArray() << OptionalText(QString());
    // A raw literal, so each backslash reaches decoded() as written: eight two-byte escapes in a
    // row.
    QTest::newRow("every short escape") << QByteArray(R"(\"\\\/\b\f\n\r\t)")
                                        << OptionalText(QString::fromUtf16(u"\"\\/\b\f\n\r\t"));
    // The escaped backslash is taken first, so the n after it stays a plain letter.
    QTest::newRow("an escaped backslash before n")
            << QByteArray(R"(a\\nb)") << OptionalText(QString::fromUtf16(u"a\\nb"));
    QTest::newRow("a unicode escape, either case")
            << QByteArray(R"(\u00e9\u00C9)") << OptionalText(QString::fromUtf16(u"\u00e9\u00c9"));
    // A high and a low surrogate escape must join into one character outside the basic plane.
    QTest::newRow("a surrogate pair in escapes")
            << QByteArray(R"(\ud83d\ude00!)") << OptionalText(QString::fromUtf16(u"\U0001F600!"));
    QTest::newRow("UTF-8 of every length")
            << QByteArray("a\xc3\xa9\xe2\x80\xa6\xf0\x9f\x98\x80")
            << OptionalText(QString::fromUtf16(u"a\u00e9\u2026\U0001F600"));
    // A multi-byte sequence must be complete before the escape that follows it is read.
    QTest::newRow("UTF-8 right before an escape")
            << QByteArray("\xc3\xa9\\n") << OptionalText(QString::fromUtf16(u"\u00e9\n"));

    // A default optional has no value, the expected result of every row below.
    const OptionalText refused;
    QTest::newRow("an unknown escape") << QByteArray(R"(\x41)") << refused;
    QTest::newRow("a backslash at the end") << QByteArray(R"(abc\)") << refused;
    QTest::newRow("a short unicode escape") << QByteArray(R"(\u12)") << refused;
    QTest::newRow("a unicode escape with a letter past f") << QByteArray(R"(\u12g4)") << refused;
    QTest::newRow("a unicode escape with a sign") << QByteArray(R"(\u+041)") << refused;
    QTest::newRow("a unicode escape with 0x") << QByteArray(R"(\u0x41)") << refused;
    // JSON forbids raw control characters inside a string, so these must have been escaped.
    QTest::newRow("a raw line feed") << QByteArray("a\nb") << refused;
    QTest::newRow("a raw tab") << QByteArray("a\tb") << refused;
    QTest::newRow("bytes that are not UTF-8") << QByteArray("\xc3\x28") << refused;
    QTest::newRow("a character cut at the end") << QByteArray("ab\xe2\x80") << refused;
    // The escape splits a multi-byte sequence, so neither half forms a character.
    QTest::newRow("a character cut by an escape") << QByteArray("\xc3\\n\xa9") << refused;
}

void TestAnswerOutline::decodesAStringAsJsonDoes()
{
    QFETCH(QByteArray, written);
    QFETCH(OptionalText, decoded);
    QCOMPARE(CliAnswerOutline::decoded(written), decoded);
    // What it takes, a JSON parser reads the same. (Qt's parser is more lenient than JSON:
    // it takes some of what is refused here.)
    if (decoded) {
        // The bytes go between the quotes of a one-member object, so the parser reads exactly
        // `written` as the value of s.
        const QJsonDocument document = QJsonDocument::fromJson("{\"s\":\"" + written + "\"}");
        QCOMPARE(document.object().value(QStringLiteral("s")).toString(), *decoded);
    }
}

void TestAnswerOutline::decodesInPiecesAsWhole_data()
{
    QTest::addColumn<QByteArray>("written");
    // Every row is valid and mixes multi-unit forms, so piece boundaries fall inside escapes,
    // pairs and sequences.
    QTest::addRow("escapes and pairs") << QByteArray(R"(a\ud83d\ude00b\\c\u00e9d)");
    QTest::addRow("UTF-8 of every length")
            << QByteArray("a\xc3\xa9\xe2\x80\xa6\xf0\x9f\x98\x80z\xf0\x9f\x98\x80");
    QTest::addRow("lines and carriage returns") << QByteArray(R"(one\r\ntwo\n\nthree\r)");
}

void TestAnswerOutline::decodesInPiecesAsWhole()
{
    QFETCH(QByteArray, written);
    const std::optional<QString> whole = CliAnswerOutline::decoded(written);
    QVERIFY(whole);
    // Every piece size, down to the smallest: no piece ends inside a surrogate pair.
    for (qsizetype pieceSize = 1; pieceSize <= written.size() + 1; ++pieceSize) {
        QString joined;
        const bool read
                = CliAnswerOutline::decodeInPieces(written, pieceSize, [&](QStringView piece) {
                      // No empty piece, and none ending on a high surrogate: its low half always
                      // comes in the same piece.
                      QVERIFY(!piece.isEmpty());
                      QVERIFY2(!piece.back().isHighSurrogate(), qPrintable(piece.toString()));
                      joined.append(piece);
                  });
        QVERIFY(read);
        // The joined pieces must equal the whole decode, for every piece size.
        QCOMPARE(joined, *whole);
    }
}

void TestAnswerOutline::outlinesALineCutAnywhere_data()
{
    QTest::addColumn<QByteArray>("line");
    // The contents of each string left out, in order.
    QTest::addColumn<QList<QByteArray>>("leftOut");

    // Strings under the limit are all kept, so the expected text is the line unchanged.
    QTest::newRow("short strings only")
            << QByteArray(R"({"ok":true,"message":"a \"quoted\" \\ word","list":["x","y"]})")
            << QList<QByteArray>{};
    // An escaped quote inside a key must not end that key early.
    QTest::newRow("nested objects and arrays, escapes in keys")
            << QByteArray(R"({"a\"b":{"c":[1,{"d":"e\\"},[]],"f":{}},"g":"\u00e9"})")
            << QList<QByteArray>{};
    // Built from escapes, so the cuts near the limit fall across escape sequences.
    const QByteArray logText = longContents(R"(CompileSwift \"V.swift\" \u00e9\n)");
    QTest::newRow("a long log, nested") << QByteArray(R"({"log":{"offset":0,"text":")") + logText
                    + QByteArray(R"("},"ok":true})")
                                        << QList<QByteArray>{logText};
    // Contents of exactly longestKeptString bytes are kept and one more byte gets them left out;
    // the span covers contents only, without their quotes.
    const QByteArray atTheLimit(CliAnswerOutline::longestKeptString, 'k');
    QTest::newRow("a string exactly as long as is kept")
            << QByteArray(R"({"text":")") + atTheLimit + QByteArray(R"("})") << QList<QByteArray>{};
    const QByteArray oneMore = atTheLimit + 'k';
    QTest::newRow("a string one byte longer") << QByteArray(R"({"text":")") + oneMore
                    + QByteArray(R"("})") << QList<QByteArray>{oneMore};
    // Escapes of two bytes across the limit: the string is left out whole, none cut in two.
    const QByteArray escapesAcross = longContents(R"(\\)");
    // Ends in an escaped backslash right before the closing quote, so that quote must end the
    // string while every earlier \" does not.
    const QByteArray backslashes = longContents(R"(\")", 0) + QByteArray(R"(\"\\)");
    // Both long strings in one array are left out, in order; the short one after them is kept.
    QTest::newRow("two long strings of escapes, in an array")
            << QByteArray(R"({"a":[")") + escapesAcross + QByteArray(R"(",")") + backslashes
                    + QByteArray(R"("],"b":"short"})")
            << QList<QByteArray>{escapesAcross, backslashes};
}

void TestAnswerOutline::outlinesALineCutAnywhere()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<QByteArray>, leftOut);

    // Whole, then cut once at every place (a long line: near where each long string begins,
    // reaches the limit and ends), then byte by byte.
    QList<QList<qsizetype>> cuttings{{}};
    // Lines under 1024 bytes are cut once at every inner place; longer lines get only the places
    // near their long strings.
    QList<qsizetype> places;
    if (line.size() < 1024) {
        for (qsizetype at = 1; at < line.size(); ++at)
            places.append(at);
    }
    qsizetype from = 0;
    for (const QByteArray &contents : leftOut) {
        // Searching on from the end of the previous string finds each left-out string's own
        // occurrence, even where contents repeat; start is never 0, since a line opens with a
        // brace.
        const qsizetype start = line.indexOf(contents, from);
        QVERIFY(start > 0);
        from = start + contents.size();
        // Seven places around each of three points: with start 20, the places are 17 to 23, 17 +
        // limit to 23 + limit, and from − 3 to from + 3.
        for (const qsizetype near : {start, start + CliAnswerOutline::longestKeptString, from}) {
            for (qsizetype around = -3; around <= 3; ++around)
                places.append(near + around);
        }
    }
    for (const qsizetype cut : places) {
        // Places near a string can fall outside the line and are dropped; duplicates stay and
        // simply run twice.
        if (cut > 0 && cut < line.size())
            cuttings.append(QList<qsizetype>{cut});
    }
    QList<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < line.size(); ++cut)
        everyByte.append(cut);
    // The last cutting feeds the line one byte per call.
    cuttings.append(everyByte);

    for (const QList<qsizetype> &cuts : cuttings) {
        const CliAnswerOutline outline = outlineOf(line, cuts);
        // Labels a failure with the single cut place, or with how many cuts were made.
        const QByteArray where = cuts.size() == 1 ? QByteArray::number(cuts.first())
                                                  : QByteArray::number(cuts.size()) + " cuts";
        QCOMPARE(outline.longStrings().size(), leftOut.size());
        QByteArray expected = line;
        // Replaces from the last span back to the first, so each earlier span's start still points
        // into the unchanged front of `expected` when a marker's length differs from the span's
        // size.
        for (qsizetype index = leftOut.size() - 1; index >= 0; --index) {
            const CliAnswerOutline::Span span = outline.longStrings().at(index);
            // Spans index the original line and must cover exactly the left-out contents.
            QVERIFY2(line.sliced(span.start, span.size) == leftOut.at(index), where.constData());
            expected.replace(span.start, span.size, outline.marker(index).toLatin1());
        }
        // The kept text must be the line with each long string's contents swapped for its marker.
        QVERIFY2(outline.text() == expected, where.constData());
        // What it keeps is still JSON.
        QVERIFY2(!QJsonDocument::fromJson(outline.text()).isNull(), where.constData());
    }
}

// Registers the class with the shared test support.
QS_REGISTER_TEST(TestAnswerOutline);
#include "tst_AnswerOutline.moc"

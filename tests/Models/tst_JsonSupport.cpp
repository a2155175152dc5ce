/*
 * Tests JSON helpers from the Json namespace. Dates are written in UTC to whole seconds and parsed
 * strictly. UUIDs are parsed without braces and written in upper case. Typed key reads report a
 * JsonDecodingError naming the key and its kind. Integers are read exactly across the full 64-bit
 * range. Compact JSON is written with sorted keys and every slash escaped, and
 * compactStringContent must produce exactly the bytes the full document puts between a string's
 * quotes.
 */
#include "Models/CompactJson.h"
#include "Models/JsonDecodingError.h"
#include "Models/JsonReading.h"
#include "Models/JsonTextForms.h"
#include "support/TestMain.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <limits>

class TestJsonSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datesRoundTripInWholeSeconds();
    void parseDate_data();
    void parseDate();
    void parseUuid_data();
    void parseUuid();
    void typedReadsNameTheKey();
    void integersReadExactly_data();
    void integersReadExactly();
    void compactJsonEscapesSlashes();
    void everySlashIsEscapedOnce_data();
    void everySlashIsEscapedOnce();
    void stringContentIsWrittenAsTheDocumentWritesIt_data();
    void stringContentIsWrittenAsTheDocumentWritesIt();
};

void TestJsonSupport::datesRoundTripInWholeSeconds()
{
    // The 750 milliseconds are dropped when writing, so reading back gives the date cut to whole
    // seconds, not the original.
    const QDateTime date(QDate(2026, 3, 1), QTime(9, 30, 0, 750), Qt::UTC);
    QCOMPARE(Json::formatDate(date), QStringLiteral("2026-03-01T09:30:00Z"));
    QCOMPARE(Json::parseDate(Json::formatDate(date)), Json::wholeSeconds(date));
    // A date in another zone is written in UTC.
    const QDateTime offset(QDate(2026, 3, 1), QTime(11, 30), QTimeZone(7200));
    QCOMPARE(Json::formatDate(offset), QStringLiteral("2026-03-01T09:30:00Z"));
}

void TestJsonSupport::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("UTC") << "2026-03-01T09:30:00Z" << true;
    // Fractions and explicit offsets are accepted; a missing time, a missing zone or an
    // out-of-range month is rejected.
    QTest::newRow("fraction") << "2026-03-01T09:30:00.250Z" << true;
    QTest::newRow("offset") << "2026-03-01T10:30:00+01:00" << true;
    QTest::newRow("date only") << "2026-03-01" << false;
    QTest::newRow("no zone") << "2026-03-01T09:30:00" << false;
    QTest::newRow("month 13") << "2026-13-01T09:30:00Z" << false;
    QTest::newRow("empty") << "" << false;
}

void TestJsonSupport::parseDate()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(Json::parseDate(text).has_value(), valid);
}

void TestJsonSupport::parseUuid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper case") << "6F9619FF-8B86-D011-B42D-00CF4FC964FF" << true;
    QTest::newRow("lower case") << "6f9619ff-8b86-d011-b42d-00cf4fc964ff" << true;
    QTest::newRow("braces") << "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}" << false;
    QTest::newRow("no dashes") << "6F9619FF8B86D011B42D00CF4FC964FF" << false;
    QTest::newRow("not hexadecimal") << "6F9619FF-8B86-D011-B42D-00CF4FC964FG" << false;
    QTest::newRow("surrounding space") << " 6F9619FF-8B86-D011-B42D-00CF4FC964FF" << false;
}

void TestJsonSupport::parseUuid()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto uuid = Json::parseUuid(text);
    QCOMPARE(uuid.has_value(), valid);
    // A valid UUID is written back in upper case, so lower-case input comes back upper-cased.
    if (valid)
        QCOMPARE(Json::formatUuid(*uuid), text.toUpper());
}

void TestJsonSupport::typedReadsNameTheKey()
{
    // "name" holds a number, "flag" a boolean, and "gone" is null, to test wrong types, missing
    // keys and null.
    const QJsonObject object{{"name", 3}, {"flag", true}, {"gone", QJsonValue::Null}};
    const auto name = Json::requiredString(object, QStringLiteral("name"));
    QVERIFY(!name);
    QCOMPARE(name.error().kind, JsonDecodingError::Kind::wrongType);
    // The error's description quotes the key it failed on.
    QVERIFY(name.error().description().contains(QLatin1String("\"name\"")));
    QCOMPARE(Json::requiredBool(object, QStringLiteral("missing")).error().kind,
             JsonDecodingError::Kind::missingKey);
    const auto gone = Json::optionalString(object, QStringLiteral("gone"));
    // A null value reads as a successful optional read with no value, not as an error.
    QVERIFY(gone && !gone->has_value());
    // 1.5 is not a whole number, so a required integer read fails.
    QVERIFY(!Json::requiredInteger(QJsonObject{{"n", 1.5}}, QStringLiteral("n")));
}

void TestJsonSupport::integersReadExactly_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<std::optional<qint64>>("read");

    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the value must be read from the
    // digits to come out exact.
    QTest::newRow("2^53 + 1") << QByteArray("9007199254740993")
                              << std::optional<qint64>(9007199254740993);
    QTest::newRow("-(2^53 + 1)") << QByteArray("-9007199254740993")
                                 << std::optional<qint64>(-9007199254740993);
    QTest::newRow("largest 64-bit")
            << QByteArray("9223372036854775807") << std::optional<qint64>(9223372036854775807);
    QTest::newRow("smallest 64-bit") << QByteArray("-9223372036854775808")
                                     << std::optional(std::numeric_limits<qint64>::min());
    // One past the largest 64-bit value, and 1e300, must fail rather than clamp or wrap.
    QTest::newRow("beyond 64 bits") << QByteArray("9223372036854775808") << std::optional<qint64>();
    QTest::newRow("far beyond") << QByteArray("1e300") << std::optional<qint64>();
    QTest::newRow("fraction") << QByteArray("4.5") << std::optional<qint64>();
    // A whole value written with a point or an exponent is accepted.
    QTest::newRow("whole with a point") << QByteArray("4.0") << std::optional<qint64>(4);
    QTest::newRow("exponent") << QByteArray("1e3") << std::optional<qint64>(1000);
}

void TestJsonSupport::integersReadExactly()
{
    QFETCH(QByteArray, number);
    QFETCH(std::optional<qint64>, read);
    // The number is spliced into raw JSON text so that it is read from its digits.
    const auto object = Json::parseObject("{\"n\": " + number + "}");
    QVERIFY(object);
    const auto value = Json::optionalInteger(*object, QStringLiteral("n"));
    // A failed read is compared as no value; the next line then requires that failure, not success
    // with an empty value, for exactly the rows with no expected value.
    QCOMPARE(value ? *value : std::optional<qint64>(), read);
    QCOMPARE(bool(value), read.has_value());
}

void TestJsonSupport::compactJsonEscapesSlashes()
{
    // Keys come out sorted at every depth ("a", "b", "path", and "y" before "z" inside), and each
    // slash is written as backslash-slash.
    const QJsonObject object{{"path", "/tmp/a"}, {"b", 1}, {"a", QJsonObject{{"z", 1}, {"y", 2}}}};
    QCOMPARE(Json::toCompactJson(object),
             QByteArray(R"({"a":{"y":2,"z":1},"b":1,"path":"\/tmp\/a"})"));
}

void TestJsonSupport::everySlashIsEscapedOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no slash") << QStringLiteral("plain") << QByteArray(R"({"t":"plain"})");
    QTest::newRow("only slashes") << QStringLiteral("///") << QByteArray(R"({"t":"\/\/\/"})");
    QTest::newRow("first and last") << QStringLiteral("/a/") << QByteArray(R"({"t":"\/a\/"})");
    // The backslash becomes two backslashes and the slash after it gets its own escape, so neither
    // is escaped twice or skipped.
    QTest::newRow("after a backslash")
            << QStringLiteral("a\\/b") << QByteArray(R"({"t":"a\\\/b"})");
    // Multi-byte UTF-8 sequences pass through as raw bytes; only the slash between them is
    // escaped.
    QTest::newRow("beside multi-byte text") << QString::fromUtf8("\xC3\xA9/\xE2\x80\x94")
                                            << QByteArray("{\"t\":\"\xC3\xA9\\/\xE2\x80\x94\"}");
}

void TestJsonSupport::everySlashIsEscapedOnce()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    const QByteArray encoded = Json::toCompactJson(QJsonObject{{QStringLiteral("t"), text}});
    QCOMPARE(encoded, expected);
    // Decoding with QJsonDocument must give back the original text, so the escapes are valid JSON.
    QCOMPARE(QJsonDocument::fromJson(encoded).object().value(QStringLiteral("t")).toString(), text);
}

void TestJsonSupport::stringContentIsWrittenAsTheDocumentWritesIt_data()
{
    QTest::addColumn<QString>("text");
    QString controls;
    // All 32 control units, with DEL added below.
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    QTest::newRow("every control character") << controls + QChar(0x7F);
    QTest::newRow("quotes, backslashes, slashes") << QStringLiteral("\"a\\b/c\"//");
    QTest::newRow("two and three bytes")
            << QString::fromUtf8("\xC3\xA9\xE2\x80\x94\xEF\xBF\xBF\xEF\xBB\xBF\xE2\x80\xA8");
    // Four-byte UTF-8 sequences, held in QString as surrogate pairs, with a plain letter between
    // them.
    QTest::newRow("pairs") << QString::fromUtf8("\xF0\x9F\x98\x80x\xF0\x90\x80\x80");
    // A lone low surrogate first, then a lone high surrogate followed by another high one at the
    // end, so none of them forms a pair.
    QString unpaired;
    unpaired += QChar(0xDC00);
    unpaired += u'x';
    unpaired += QChar(0xD800);
    unpaired += QChar(0xD83D);
    QTest::newRow("unpaired surrogates") << unpaired;
    QTest::newRow("empty") << QString();
    // Runs of every length before every kind of unit that is not written as itself, so that
    // each falls at every place of a block of eight.
    QString specials = QStringLiteral("\"\\/\n\t");
    for (const char16_t unit : {char16_t(0x7F),
                                char16_t(0x1F),
                                char16_t(0xE9),
                                char16_t(0x2014),
                                char16_t(0xD83D),
                                char16_t(0xDE00),
                                char16_t(0xFFFF)})
        specials += QChar(unit);
    QString runs;
    // Run lengths 0 to 19 of one letter, a different letter for each length, come before every
    // special unit.
    for (int run = 0; run < 20; ++run) {
        for (const QChar special : std::as_const(specials)) {
            runs += QString(run, QChar(u'a' + run % 26));
            runs += special;
        }
    }
    QTest::newRow("runs before every kind of unit") << runs;
    QTest::newRow("a log line") << QStringLiteral(
            "SwiftCompile normal arm64 /Users/dev/Projects/SampleApp/Sources/View.swift "
            "(in target 'SampleApp' from project 'SampleApp')\n");
}

void TestJsonSupport::stringContentIsWrittenAsTheDocumentWritesIt()
{
    QFETCH(QString, text);
    const QByteArray document = Json::toCompactJson(QJsonObject{{QStringLiteral("t"), text}});
    // The string content written alone, wrapped in the same key and quotes, must equal the whole
    // document byte for byte.
    QCOMPARE(QByteArray("{\"t\":\"") + Json::compactStringContent(text) + QByteArray("\"}"),
             document);
}

QS_REGISTER_TEST(TestJsonSupport);
#include "tst_JsonSupport.moc"

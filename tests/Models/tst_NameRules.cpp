#include "Models/ControlCharacters.h"
#include "Models/NameRules.h"
#include "support/TestMain.h"

using RefusalKind = NameRules::Refusal::Kind;
using Subject = NameRules::Subject;

// New names are one line of at most 256 characters; names shown anywhere are spelt on one line.
class TestNameRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escaped_data();
    void escaped();
    void newNames_data();
    void newNames();
    void refusalSentences();
};

void TestNameRules::escaped_data()
{
    // "lines" is how text shown as a block of lines comes out: line breaks and tabs kept.
    QTest::addColumn<QString>("text");
    // "shown" is the one-line spelling, in which every escaped character becomes printable text.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("lines");
    QTest::newRow("plain") << u"Nightly \u2014 iPhone 16"_qs << u"Nightly \u2014 iPhone 16"_qs
                           << u"Nightly \u2014 iPhone 16"_qs;
    QTest::newRow("empty") << u""_qs << u""_qs << u""_qs;
    QTest::newRow("line feed and carriage return")
            << u"a\nb\r\nc"_qs << u"a\\nb\\r\\nc"_qs << u"a\nb\r\nc"_qs;
    // A lone \r, including one at the end with no \n after it, is escaped even in the lines form,
    // because only the \r\n pair is kept there as a break.
    QTest::newRow("carriage return alone, and at the end")
            << u"done\rforged\r"_qs << u"done\\rforged\\r"_qs << u"done\\rforged\\r"_qs;
    QTest::newRow("tab") << u"a\tb"_qs << u"a\\tb"_qs << u"a\tb"_qs;
    QTest::newRow("terminal escape")
            << u"\x1b[31mred\n"_qs << u"\\u{1B}[31mred\\n"_qs << u"\\u{1B}[31mred\n"_qs;
    QTest::newRow("NUL and bell") << QStringLiteral("a") + QChar(0) + u"\a"_qs
                                  << u"a\\u{00}\\u{07}"_qs << u"a\\u{00}\\u{07}"_qs;
    QTest::newRow("DEL and a C1 control")
            << u"\x7f\u0085\u009b"_qs << u"\\u{7F}\\u{85}\\u{9B}"_qs << u"\\u{7F}\\u{85}\\u{9B}"_qs;
    QTest::newRow("line and paragraph separators")
            << u"a\u2028b\u2029"_qs << u"a\\u{2028}b\\u{2029}"_qs << u"a\\u{2028}b\\u{2029}"_qs;
    // Characters that reorder the following text are escaped, so the displayed order matches the
    // stored order.
    QTest::newRow("right-to-left override")
            << u"abc\u202Egpj.exe"_qs << u"abc\\u{202E}gpj.exe"_qs << u"abc\\u{202E}gpj.exe"_qs;
    QTest::newRow("isolates") << u"\u2066a\u2069"_qs << u"\\u{2066}a\\u{2069}"_qs
                              << u"\\u{2066}a\\u{2069}"_qs;
    // Marks that only give one character a direction, accents and emoji show as they are.
    QTest::newRow("direction mark")
            << u"\u05D0\u200E1"_qs << u"\u05D0\u200E1"_qs << u"\u05D0\u200E1"_qs;
    QTest::newRow("decomposed accent and emoji")
            << u"Cafe\u0301 \U0001F44D\U0001F3FD"_qs << u"Cafe\u0301 \U0001F44D\U0001F3FD"_qs
            << u"Cafe\u0301 \U0001F44D\U0001F3FD"_qs;
    // A backslash already in the text is not doubled: "C:\n" with a literal backslash and n shows
    // unchanged.
    QTest::newRow("a backslash stays one") << u"C:\\n"_qs << u"C:\\n"_qs << u"C:\\n"_qs;
}

void TestNameRules::escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, lines);
    QCOMPARE(ControlCharacters::escaped(text), shown);
    // contains() must agree with escaped(): it is true exactly for the rows where escaping changed
    // the text.
    QCOMPARE(ControlCharacters::contains(text), text != shown);
    QCOMPARE(ControlCharacters::escapedKeepingLines(text), lines);
}

void TestNameRules::newNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<RefusalKind>>("refusal");
    const std::optional<RefusalKind> fine;
    QTest::newRow("ordinary") << u"Nightly \u2014 iPhone 16"_qs << fine;
    QTest::newRow("256 characters") << QString(256, u'x') << fine;
    // Length counts characters and not UTF-16 code units, so 256 characters taking 512 units still
    // pass.
    QTest::newRow("256 characters outside the BMP (512 code units)")
            << QString(u"\U0001F600"_qs).repeated(256) << fine;
    QTest::newRow("257 characters") << QString(257, u'x') << std::optional(RefusalKind::tooLong);
    QTest::newRow("900 KB") << QString(900 * 1024, u'x') << std::optional(RefusalKind::tooLong);
    // The embedded line feeds would add lines of their own wherever the name is printed, so the
    // row expects controlCharacter and not acceptance.
    QTest::newRow("a forged stage line")
            << u"Inj\n=== Quillstem stage: install ===\nerror: injected"_qs
            << std::optional(RefusalKind::controlCharacter);
    QTest::newRow("carriage return") << u"a\rb"_qs << std::optional(RefusalKind::controlCharacter);
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0)
                         << std::optional(RefusalKind::controlCharacter);
    QTest::newRow("bell") << u"a\ab"_qs << std::optional(RefusalKind::controlCharacter);
    QTest::newRow("terminal escape")
            << u"\x1b[31mRed"_qs << std::optional(RefusalKind::controlCharacter);
    QTest::newRow("direction override")
            << u"a\u202Eb"_qs << std::optional(RefusalKind::controlCharacter);
    QTest::newRow("line separator")
            << u"a\u2028b"_qs << std::optional(RefusalKind::controlCharacter);
    // A control character is the clearer reason when both apply.
    QTest::newRow("long and broken")
            << QString(300, u'x') + u"\n"_qs << std::optional(RefusalKind::controlCharacter);
}

void TestNameRules::newNames()
{
    QFETCH(QString, name);
    QFETCH(std::optional<RefusalKind>, refusal);
    // Every row is checked for both subjects. The same verdict is expected each time, and a
    // refusal must carry back the subject it was checked as.
    for (const Subject subject : {Subject::configuration, Subject::simulator}) {
        const auto checked = NameRules::checkNewName(name, subject);
        QCOMPARE(checked.has_value(), !refusal.has_value());
        if (refusal)
            QCOMPARE(checked.error(), (NameRules::Refusal{*refusal, subject}));
    }
}

void TestNameRules::refusalSentences()
{
    // Each pair of kind and subject gives its own sentence: the subject supplies the noun, and the
    // kind supplies the rule, including the 256-character limit.
    QCOMPARE((NameRules::Refusal{RefusalKind::controlCharacter, Subject::configuration}
                      .description()),
             u"A configuration name cannot contain line breaks or other control characters."_qs);
    QCOMPARE((NameRules::Refusal{RefusalKind::tooLong, Subject::configuration}.description()),
             u"A configuration name cannot be longer than 256 characters."_qs);
    QCOMPARE((NameRules::Refusal{RefusalKind::controlCharacter, Subject::simulator}.description()),
             u"A simulator name cannot contain line breaks or other control characters."_qs);
    QCOMPARE((NameRules::Refusal{RefusalKind::tooLong, Subject::simulator}.description()),
             u"A simulator name cannot be longer than 256 characters."_qs);
}

QS_REGISTER_TEST(TestNameRules);
#include "tst_NameRules.moc"

/*
 * Tests how the launch-option editors turn text into values and back. LaunchOptionsText::lines
 * splits text at every kind of line break. launchArguments builds arguments from those lines, and
 * argumentsText and environmentText render stored values as text. Environment parsing goes through
 * ConfigurationEditorModel::environmentOverrides, which gives either a map or an error whose
 * description is compared word for word. Each data function feeds its slot through QFETCH.
 */
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Configuration/LaunchOptionsText.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QTest>

using Environment = QMap<QString, QString>;

// The two launch-option texts: where lines end, how arguments and variables are read from them,
// and the sentences a bad environment line gets.
class TestLaunchOptionsText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void launchArguments_data();
    void launchArguments();
    void environment_data();
    void environment();
    void environmentFailure_data();
    void environmentFailure();
    void storedValuesAsText();
};

void TestLaunchOptionsText::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // Every single-break row below expects the same two pieces, "a" and "b".
    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("line feed") << QStringLiteral("a\nb") << ab;
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << ab;
    QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb") << ab;
    QTest::newRow("vertical tab") << QStringLiteral("a\vb") << ab;
    QTest::newRow("form feed") << QStringLiteral("a\fb") << ab;
    // The Unicode breaks U+0085, U+2028 and U+2029 split lines just as LF and CR do.
    QTest::newRow("next line") << QStringLiteral("a\u0085b") << ab;
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << ab;
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << ab;
    // Leading, trailing and repeated breaks produce no empty entries; "\n\na\n\r\n\nb\n" gives
    // only "a" and "b".
    QTest::newRow("empty pieces dropped") << QStringLiteral("\n\na\n\r\n\nb\n") << ab;
    // A whitespace-only line is not empty, so lines() keeps it as it is. Trimming and dropping
    // blanks happen in the callers.
    QTest::newRow("blank pieces kept untrimmed")
            << QStringLiteral("a\n  \nb")
            << QStringList{QStringLiteral("a"), QStringLiteral("  "), QStringLiteral("b")};
    // A null text gives an empty list, not a list holding one empty string.
    QTest::newRow("empty text") << QString() << QStringList();
}

void TestLaunchOptionsText::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(LaunchOptionsText::lines(text), lines);
}

void TestLaunchOptionsText::launchArguments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");

    // Each line is trimmed and blank lines are dropped, but inner spaces stay, so "-flag value"
    // remains one argument.
    QTest::newRow("trimmed, blank lines give none")
            << QStringLiteral("--verbose\n\n  -flag value  ")
            << QStringList{QStringLiteral("--verbose"), QStringLiteral("-flag value")};
    // Quotes are not parsed the way a shell would; each line is passed on whole, quotes included.
    QTest::newRow("quotes stay part of the line")
            << QStringLiteral("\"two words\"\n'x'")
            << QStringList{QStringLiteral("\"two words\""), QStringLiteral("'x'")};
    QTest::newRow("only blanks") << QStringLiteral("   \n\t\n") << QStringList();
    QTest::newRow("paragraph separator ends a line")
            << QStringLiteral("-a\u2029-b")
            << QStringList{QStringLiteral("-a"), QStringLiteral("-b")};
}

void TestLaunchOptionsText::launchArguments()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QCOMPARE(LaunchOptionsText::launchArguments(text), arguments);
}

void TestLaunchOptionsText::environment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Environment>("environment");

    QTest::newRow("empty text") << QString() << Environment();
    // The line is split at its first "=", and only the key is trimmed. "KEY = some value" gives
    // the key "KEY" and the value " some value".
    QTest::newRow("key trimmed, value keeps its leading space")
            << QStringLiteral("KEY = some value")
            << Environment{{QStringLiteral("KEY"), QStringLiteral(" some value")}};
    // Only the first "=" separates key from value, so "A=1=2" maps A to "1=2".
    QTest::newRow("further = belong to the value")
            << QStringLiteral("A=1=2") << Environment{{QStringLiteral("A"), QStringLiteral("1=2")}};
    // A key with nothing after "=" is valid and maps to an empty value.
    QTest::newRow("empty value") << QStringLiteral("A=")
                                 << Environment{{QStringLiteral("A"), QString()}};
    // A repeated key keeps the value from the later line.
    QTest::newRow("later line for a key wins")
            << QStringLiteral("A=1\nA=2")
            << Environment{{QStringLiteral("A"), QStringLiteral("2")}};
    // The whole line is trimmed before it is split, so the trailing spaces after "1" and the
    // leading tab before B disappear.
    QTest::newRow("line trimmed at both ends")
            << QStringLiteral("  A=1  \n\tB=2")
            << Environment{{QStringLiteral("A"), QStringLiteral("1")},
                           {QStringLiteral("B"), QStringLiteral("2")}};
    QTest::newRow("blank lines skipped") << QStringLiteral("A=1\n   \nB=2")
                                         << Environment{{QStringLiteral("A"), QStringLiteral("1")},
                                                        {QStringLiteral("B"), QStringLiteral("2")}};
}

void TestLaunchOptionsText::environment()
{
    QFETCH(QString, text);
    QFETCH(Environment, environment);
    // environmentOverrides returns either the parsed map or an error, so success is checked before
    // the map is dereferenced.
    const auto parsed = ConfigurationEditorModel::environmentOverrides(text);
    QVERIFY_EXPECTED(parsed);
    QCOMPARE(*parsed, environment);
}

void TestLaunchOptionsText::environmentFailure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty line is not counted")
            << QStringLiteral("A=1\n\nB")
            << QStringLiteral("Environment line 2 must use KEY=VALUE format.");
    QTest::newRow("blank line is counted")
            << QStringLiteral("A=1\n   \nB")
            << QStringLiteral("Environment line 3 must use KEY=VALUE format.");
    QTest::newRow("empty key") << QStringLiteral("=x")
                               << QStringLiteral("Environment line 1 has an empty key.");
    QTest::newRow("blank key") << QStringLiteral("A=1\n  = x")
                               << QStringLiteral("Environment line 2 has an empty key.");
    // Names and values are also checked against the rules of config create, whose messages carry
    // no line number.
    QTest::newRow("NUL in the name")
            << QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B=1")
            << QStringLiteral("config create requires environment names that are not empty and "
                              "contain no \"=\" or NUL.");
    // An escape character (0x1b) in a name counts as a control character.
    QTest::newRow("escape sequence in the name")
            << QStringLiteral("A=1\nK\x1b[1m=v")
            << QStringLiteral("config create requires environment names without control "
                              "characters.");
    QTest::newRow("NUL in a value")
            << QStringLiteral("A=1\nB=x") + QChar(u'\0') + QStringLiteral("y")
            << QStringLiteral("config create requires environment values without NUL.");
    QTest::newRow("a line without \"=\" before a NUL")
            << QStringLiteral("A=") + QChar(u'\0') + QStringLiteral("\nB")
            << QStringLiteral("Environment line 2 must use KEY=VALUE format.");
    QTest::newRow("first failure ends the parse")
            << QStringLiteral("X\n=y")
            << QStringLiteral("Environment line 1 must use KEY=VALUE format.");
}

void TestLaunchOptionsText::environmentFailure()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const auto parsed = ConfigurationEditorModel::environmentOverrides(text);
    QVERIFY(!parsed);
    QCOMPARE(parsed.error().description(), message);
}

// Stored values become editor text one per line. Environment keys come out in character-code
// order, so uppercase "A" and "C" precede lowercase "b".
void TestLaunchOptionsText::storedValuesAsText()
{
    const Environment environment{{QStringLiteral("b"), QStringLiteral("1")},
                                  {QStringLiteral("C"), QStringLiteral("2")},
                                  {QStringLiteral("A"), QStringLiteral("3")}};
    QCOMPARE(LaunchOptionsText::environmentText(environment), QStringLiteral("A=3\nC=2\nb=1"));
    QCOMPARE(LaunchOptionsText::argumentsText({QStringLiteral("-a"), QStringLiteral("b c")}),
             QStringLiteral("-a\nb c"));
}

QS_REGISTER_TEST(TestLaunchOptionsText);
#include "tst_LaunchOptionsText.moc"

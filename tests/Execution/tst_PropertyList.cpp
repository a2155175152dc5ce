/*
 * PropertyList::fromData parses a property list from bytes in binary, XML or text form. It returns
 * either the value or an error with a description. fromFile reads a path first and refuses
 * anything that is not a regular file. The tests compare binary and XML fixtures with each other,
 * probe the text form's syntax, escapes and failures, and check that extreme nesting is refused.
 */
#include "ExecutionTestSupport.h"
#include "Platform/PropertyList.h"
#include "support/CoroutineTest.h"
#include "support/PlantedEntry.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QTemporaryDir>

// The property-list reader in its three forms.
class TestPropertyList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void binaryAndXmlFormsReadAlike();
    void textFormValues();
    void textFormEscapes();
    void textFormFailures_data();
    void textFormFailures();
    void deepNestingIsRefused();
    void readsFiles();
    void fileThatIsNoFileIsRefused_data();
    void fileThatIsNoFileIsRefused();
};

void TestPropertyList::binaryAndXmlFormsReadAlike()
{
    // The two fixtures hold the same data, so equal results show both readers build the same
    // values, with integers as qint64 and booleans as bool.
    const auto binary = PropertyList::fromData(readExecutionTestData("listapps.bplist"));
    QVERIFY_EXPECTED(binary);
    const auto xml = PropertyList::fromData(readExecutionTestData("listapps.xml"));
    QVERIFY_EXPECTED(xml);
    QCOMPARE(*binary, *xml);
    const QVariantMap renamed = binary->toMap().value("renamed.key").toMap();
    QCOMPARE(renamed.value("CFBundleIdentifier"), QVariant(QStringLiteral("com.example.Renamed")));
    QCOMPARE(renamed.value("CFBundleVersion"), QVariant(qint64(7)));
    QCOMPARE(renamed.value("Enabled"), QVariant(true));
    QCOMPARE(binary->toMap().value("com.apple.Preferences").toMap().value("SBAppTags"),
             QVariant(QVariantList{}));
}

void TestPropertyList::textFormValues()
{
    // The text form skips // comments and accepts several things: unquoted words with the
    // punctuation shown, a trailing comma in an array, hexadecimal data with blanks and mixed
    // case, single quotes, and a last entry without its semicolon.
    const auto parsed = PropertyList::fromData("// comment\n{ word = com.example-1_$+/:.x; list = "
                                               "(a, \"b\", (c), {}, ); data = <0A0b 0c>; "
                                               "'single' = 'quoted'; empty = \"\"; last = x }");
    QVERIFY_EXPECTED(parsed);
    const QVariantMap map = parsed->toMap();
    QCOMPARE(map.value("word").toString(), QStringLiteral("com.example-1_$+/:.x"));
    QCOMPARE(map.value("list").toList(),
             (QVariantList{QStringLiteral("a"),
                           QStringLiteral("b"),
                           QVariantList{QStringLiteral("c")},
                           QVariantMap{}}));
    QCOMPARE(map.value("data").toByteArray(), QByteArray("\x0a\x0b\x0c"));
    QCOMPARE(map.value("single").toString(), QStringLiteral("quoted"));
    QCOMPARE(map.value("empty"), QVariant(QString()));
    QCOMPARE(map.value("last").toString(), QStringLiteral("x"));
}

void TestPropertyList::textFormEscapes()
{
    // The escapes are \t, \n, quote, backslash, \U with four hexadecimal digits, three octal
    // digits (101 is A) and an escaped single quote; the raw UTF-8 bytes after them decode as ü.
    const auto parsed = PropertyList::fromData(
            QByteArray("{ s = \"a\\tb\\nc\\\"d\\\\e\\U00e9\\101\\'\xc3\xbc\"; }"));
    QVERIFY_EXPECTED(parsed);
    QCOMPARE(parsed->toMap().value("s").toString(), QStringLiteral("a\tb\nc\"d\\e\u00e9A'\u00fc"));
}

void TestPropertyList::textFormFailures_data()
{
    // Each row must fail with a non-empty description.
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("missing '='") << QByteArray("{ a b; }");
    // Entries need separating semicolons, although textFormValues shows the last one may omit it.
    QTest::newRow("missing ';' between entries") << QByteArray("{ a = b c = d; }");
    QTest::newRow("unclosed quote") << QByteArray("{ a = \"b; }");
    QTest::newRow("unclosed comment") << QByteArray("{ a = b; /").append("* }");
    QTest::newRow("odd data digits") << QByteArray("{ a = <abc>; }");
    // Anything after the top-level value is an error.
    QTest::newRow("text after the value") << QByteArray("{ a = b; } extra");
    QTest::newRow("only blanks") << QByteArray(" \n\t ");
    QTest::newRow("array without commas") << QByteArray("( a b )");
}

void TestPropertyList::textFormFailures()
{
    QFETCH(QByteArray, text);
    const auto parsed = PropertyList::fromData(text);
    QVERIFY(!parsed);
    QVERIFY(!parsed.error().description().isEmpty());
}

void TestPropertyList::deepNestingIsRefused()
{
    // A hundred thousand nested arrays must give an error result rather than a value.
    const QByteArray deep = QByteArray(100000, '(') + QByteArray(100000, ')');
    QVERIFY(!PropertyList::fromData(deep));
}

void TestPropertyList::readsFiles()
{
    QTemporaryDir folder;
    // A missing file is an error, not an empty list.
    QVERIFY(!PropertyList::fromFile(folder.filePath("missing.plist")));
    QVERIFY_EXPECTED(PropertyList::fromFile(executionTestData("listapps.xml")));
}

void TestPropertyList::fileThatIsNoFileIsRefused_data()
{
    // One row per PlantedEntry::Kind, supplied by the shared support.
    PlantedEntry::addRows();
}

void TestPropertyList::fileThatIsNoFileIsRefused()
{
    QFETCH(PlantedEntry::Kind, kind);
    QTemporaryDir folder;
    const QString path = folder.filePath("App.app/Contents/Info.plist");
    const PlantedEntry planted(kind, path);
    QVERIFY(planted.isValid());
    const auto read = PropertyList::fromFile(path);
    QVERIFY(!read);
    // The reason is the path and the same sentence for every kind of entry planted there.
    QCOMPARE(read.error().reason, path + " is not a regular file.");
    QVERIFY(!planted.rescued());
}

QS_REGISTER_TEST(TestPropertyList);
#include "tst_PropertyList.moc"

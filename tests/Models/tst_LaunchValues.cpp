/*
 * Checks the equality rules of BuiltProduct and LaunchSettings with QtTest. Each test builds one
 * value, copies it, changes a single field and compares with QCOMPARE or operator!=. The cases
 * expect any tested field to take part in equality and the order in which environment entries were
 * inserted not to matter. They also expect LaunchSettings::empty() to equal a value built from an
 * empty list, an empty map and no source.
 */
#include "Models/BuiltProduct.h"
#include "Models/LaunchSettings.h"
#include "support/TestMain.h"

// The two values a run carries between its stages: only their equality has rules.
class TestLaunchValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void productsCompareTheExecutable();
    void launchSettingsCompareArgumentsInOrderAndEnvironmentAsASet();
    void emptyLaunchSettings();
};

void TestLaunchValues::productsCompareTheExecutable()
{
    const BuiltProduct withoutExecutable{
            QUrl::fromLocalFile(u"/dd/Build/Products/Debug-iphonesimulator/App.app"_qs),
            std::nullopt,
            u"com.example.App"_qs,
            u"App"_qs,
            u"iphonesimulator"_qs,
            QUrl::fromLocalFile(u"/dd"_qs)};
    // Copying first and then changing only executableURL means the inequality below can come from
    // that field alone.
    BuiltProduct withExecutable = withoutExecutable;
    withExecutable.executableURL
            = QUrl::fromLocalFile(u"/dd/Build/Products/Debug-iphonesimulator/App.app/App"_qs);

    QCOMPARE(withoutExecutable, BuiltProduct(withoutExecutable));
    QCOMPARE(withExecutable, BuiltProduct(withExecutable));
    QVERIFY(withExecutable != withoutExecutable);

    BuiltProduct otherTarget = withoutExecutable;
    otherTarget.targetName = u"AppExtension"_qs;
    QVERIFY(otherTarget != withoutExecutable);
}

void TestLaunchValues::launchSettingsCompareArgumentsInOrderAndEnvironmentAsASet()
{
    LaunchSettings a;
    a.arguments = {u"-one"_qs, u"-two"_qs};
    a.environment.insert(u"A"_qs, u"1"_qs);
    a.environment.insert(u"B"_qs, u"2"_qs);
    a.sourceURL = QUrl::fromLocalFile(u"/p/App.xcodeproj/xcshareddata/xcschemes/App.xcscheme"_qs);

    LaunchSettings b;
    b.arguments = {u"-one"_qs, u"-two"_qs};
    // b inserts the same pairs in the opposite order and still compares equal, because a QMap
    // keeps its keys sorted whatever the insertion order; the reordered case below shows that
    // argument order does count.
    b.environment.insert(u"B"_qs, u"2"_qs);
    b.environment.insert(u"A"_qs, u"1"_qs);
    b.sourceURL = a.sourceURL;
    QCOMPARE(a, b);

    LaunchSettings reordered = a;
    reordered.arguments = {u"-two"_qs, u"-one"_qs};
    QVERIFY(reordered != a);

    LaunchSettings withoutSource = a;
    // An absent source must differ from a set one, so the optional itself is compared and not just
    // its contents.
    withoutSource.sourceURL.reset();
    QVERIFY(withoutSource != a);
}

void TestLaunchValues::emptyLaunchSettings()
{
    const LaunchSettings empty = LaunchSettings::empty();
    QCOMPARE(empty, (LaunchSettings{QStringList(), QMap<QString, QString>(), std::nullopt}));
    QVERIFY(empty.arguments.isEmpty());
    QVERIFY(empty.environment.isEmpty());
    QVERIFY(!empty.sourceURL.has_value());
}

QS_REGISTER_TEST(TestLaunchValues);
#include "tst_LaunchValues.moc"

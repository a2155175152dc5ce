/*
 * Checks StandardOrder::compare, a case-insensitive ordering that compares runs of digits by their
 * value, and sortBy, which sorts a list by a key taken from each element. Each compare row is
 * checked in both directions, so the ordering must be antisymmetric.
 */
#include "Models/StandardOrder.h"
#include "support/TestMain.h"

#include <QStringList>

class TestStandardOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compare_data();
    void compare();
    void sortIsStable();
};

void TestStandardOrder::compare_data()
{
    QTest::addColumn<QString>("lhs");
    QTest::addColumn<QString>("rhs");
    QTest::addColumn<int>("expected");

    QTest::newRow("digit runs by value") << "iPhone 9"
                                         << "iPhone 16" << -1;
    QTest::newRow("case ignored") << "ipad Air"
                                  << "iPad air" << 0;
    QTest::newRow("letters before later letters") << "Alpha"
                                                  << "beta" << -1;
    QTest::newRow("prefix first") << "iPhone"
                                  << "iPhone 16" << -1;
    // Leading zeros do not change a digit run's value, so 007 equals 7.
    QTest::newRow("leading zeros equal") << "Build 007"
                                         << "Build 7" << 0;
    // These runs exceed any 64-bit integer yet must still order by value.
    QTest::newRow("runs longer than any integer") << "x 123456789012345678901234567890"
                                                  << "x 123456789012345678901234567891" << -1;
    // The dot splits the version into separate digit runs, so 4 sorts before 10.
    QTest::newRow("versions") << "iOS 18.4"
                              << "iOS 18.10" << -1;
    QTest::newRow("empty first") << ""
                                 << "a" << -1;
}

void TestStandardOrder::compare()
{
    QFETCH(QString, lhs);
    QFETCH(QString, rhs);
    QFETCH(int, expected);
    const int forward = StandardOrder::compare(lhs, rhs);
    const int backward = StandardOrder::compare(rhs, lhs);
    // Only the sign of the result is compared, so compare may return any magnitude.
    QCOMPARE((forward > 0) - (forward < 0), expected);
    QCOMPARE((backward > 0) - (backward < 0), -expected);
}

void TestStandardOrder::sortIsStable()
{
    // The three spellings of "iPhone 16" compare equal, so a stable sort keeps them in input order
    // after iPhone 9.
    QStringList names = {"iPhone 16", "b", "IPHONE 16", "iPhone 9", "iphone 16"};
    StandardOrder::sortBy(names, [](const QString &s) { return QStringView(s); });
    QCOMPARE(names, QStringList({"b", "iPhone 9", "iPhone 16", "IPHONE 16", "iphone 16"}));
}

QS_REGISTER_TEST(TestStandardOrder);
#include "tst_StandardOrder.moc"

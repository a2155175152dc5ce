/*
 * Checks how a broken invariant behaves under the fatal switch. It first checks that processes
 * started by ctest run with the switch on. It then starts a separate probe program once per data
 * row, each time with the switch variable absent or set to one value. For every row the broken
 * condition must be logged to standard error. Only a value of "1" should crash the probe before it
 * prints; otherwise it exits normally with code 0 after printing "recovered".
 */
#include "Platform/SoftAssert.h"
#include "support/GuardedTest.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QSignalSpy>

class TestSoftAssert : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void testProcessesAreFatal();
    void switchDecidesWhetherABrokenInvariantEndsTheProcess_data();
    void switchDecidesWhetherABrokenInvariantEndsTheProcess();
};

void TestSoftAssert::testProcessesAreFatal()
{
    // Set for every test process by the tests' CMake function, which also sets the test home.
    if (qEnvironmentVariableIsEmpty("QUILLSTEM_TEST_HOME"))
        QSKIP("Started by hand rather than by ctest, so the switch is the caller's choice");
    QVERIFY(SoftAssert::isFatal());
}

void TestSoftAssert::switchDecidesWhetherABrokenInvariantEndsTheProcess_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fatal");
    // Only "1" turns the switch on. An unset, empty, zero or non-numeric value leaves a broken
    // invariant recoverable.
    QTest::newRow("unset, as for the application") << false << QString() << false;
    QTest::newRow("1, as for tests") << true << "1" << true;
    QTest::newRow("0") << true << "0" << false;
    QTest::newRow("empty") << true << "" << false;
    QTest::newRow("not a number") << true << "yes" << false;
}

void TestSoftAssert::switchDecidesWhetherABrokenInvariantEndsTheProcess()
{
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(bool, fatal);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This test process itself runs with the switch on, so the inherited value is removed first.
    // Otherwise the "unset" row would still see it.
    environment.remove(QString::fromLatin1(SoftAssert::fatalVariable));
    if (set)
        environment.insert(QString::fromLatin1(SoftAssert::fatalVariable), value);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProgram(QStringLiteral(QUILLSTEM_SOFT_ASSERT_PROBE));
    QSignalSpy finished(&probe, &QProcess::finished);
    probe.start();
    // The wait is bounded by a value that hangBoundMs derives from 10000 ms. A probe that never
    // finishes fails here instead of blocking the suite.
    QVERIFY(finished.wait(QuillstemTest::hangBoundMs(10000)));

    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    // Logged either way, naming the condition.
    QVERIFY2(errors.contains(QStringLiteral("Quillstem: invariant broken: !broken")),
             qPrintable(errors));
    if (fatal) {
        // A crash ends the probe before it reaches its print, so standard output stays empty.
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        QCOMPARE(output, QString());
    } else {
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(output, QStringLiteral("recovered\n"));
    }
}

QS_REGISTER_TEST(TestSoftAssert);
#include "tst_SoftAssert.moc"

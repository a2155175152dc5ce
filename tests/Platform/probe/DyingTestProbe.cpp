// A test executable whose test functions die of a signal, each after starting a child that would
// run for ten minutes: what the test kit's signal handling is tested on. Each function prints its
// child's pid and its own first.

#include "support/TestMain.h"

#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

class DyingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesToAPipeNobodyReads_data()
    {
        QTest::addColumn<int>("unused");
        QTest::newRow("the only row") << 0;
    }
    void writesToAPipeNobodyReads()
    {
        startChild();
        int ends[2];
        QVERIFY(::pipe(ends) == 0);
        ::close(ends[0]);
        for (;;)
            (void)!::write(ends[1], "x", 1);
    }
    void aborts()
    {
        startChild();
        std::abort();
    }
    // Until its parent goes.
    void waitsForEver()
    {
        startChild();
        for (;;)
            ::pause();
    }
    // Until Qt Test's watchdog ends it (QTEST_FUNCTION_TIMEOUT), its main thread in pause().
    void hangsUntilTheWatchdog()
    {
        startChild();
        for (;;)
            ::pause();
    }

private:
    static void startChild()
    {
        // Left to run on purpose: the handler must end it.
        auto *child = new QProcess;
        child->start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(child->waitForStarted());
        std::printf("child %lld of %lld\n", child->processId(), qint64(::getpid()));
        std::fflush(stdout);
    }
};

QS_REGISTER_TEST(DyingTest);
QS_TEST_MAIN()
#include "DyingTestProbe.moc"

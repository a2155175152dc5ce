#include "Execution/ExecutionEndLatch.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

class TestExecutionEndLatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyWaitSeesTheSameEnd();
};

// A wait after the end must hand out a copy: the recorded end is read again by later waits and
// by termination().
void TestExecutionEndLatch::everyWaitSeesTheSameEnd()
{
    ExecutionEndLatch latch;
    auto early = QuillstemTest::runTask(latch.wait(), std::chrono::milliseconds(0));
    QVERIFY(!early.has_value());
    QCOMPARE(latch.waiterCount(), std::size_t(1));

    const ExecutionTermination end{3, QStringLiteral("out"), QStringLiteral("err")};
    QVERIFY(latch.end(end));
    QVERIFY(!latch.end(ExecutionTermination{0, {}, {}}));

    for (int i = 0; i < 3; ++i) {
        QS_AWAIT(later, latch.wait());
        QCOMPARE(later, end);
    }
    QCOMPARE(latch.termination(), std::optional<ExecutionTermination>(end));
}

QS_REGISTER_TEST(TestExecutionEndLatch);
#include "tst_ExecutionEndLatch.moc"

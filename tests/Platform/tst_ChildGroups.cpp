#include "Platform/ChildLifetime.h"
#include "Platform/ProcessTable.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/RunningProcesses.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QProcess>

#include <csignal>

// A child's own children share its process group: ending the group ends them, however they
// treat the polite signals, and the count the quit's log gives is the number of processes ended.
class TestChildGroups : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void theGroupIsEndedWholeAndCounted_data();
    void theGroupIsEndedWholeAndCounted();
};

void TestChildGroups::theGroupIsEndedWholeAndCounted_data()
{
    QTest::addColumn<bool>("leaderEndsFirst");
    // The quit's kill of a child that still runs, with its helpers.
    QTest::newRow("leader running") << false;
    // What a stopped child left behind: its helpers, once it was reaped.
    QTest::newRow("leader reaped") << true;
}

void TestChildGroups::theGroupIsEndedWholeAndCounted()
{
    QFETCH(bool, leaderEndsFirst);
    QProcess leader;
    leader.setProgram(QStringLiteral("/bin/sh"));
    // Background helpers of a non-interactive shell ignore SIGINT; one ignores SIGTERM as well.
    leader.setArguments({QStringLiteral("-c"),
                         QStringLiteral("( trap '' INT TERM; exec sleep 300 ) & sleep 301 & "
                                        "read line; wait")});
    ChildLifetime::endWithApplication(leader);
    leader.start();
    QVERIFY(leader.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const qint64 group = leader.processId();
    QList<qint64> helpers;
    QVERIFY(QuillstemTest::waitUntil([&] {
        helpers = RunningProcesses::descendants(group);
        return helpers.size() == 2;
    }));
    QCOMPARE(ProcessTable::groupMemberCount(group), 3);

    if (leaderEndsFirst) {
        // Interrupted, the leader ends and leaves its helpers: the rest of the group follows it.
        ChildLifetime::signalGroup(group, SIGINT);
        leader.kill();
        QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
        ChildLifetime::endRestOfGroup(group);
        // SIGTERM ends the one helper at once; the other is killed a second later.
        QVERIFY2(QuillstemTest::waitUntil(
                         [&] { return RunningProcesses::anyRunning(helpers).isEmpty(); },
                         QuillstemTest::hangBound(std::chrono::seconds(5))),
                 qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(helpers))));
        QCOMPARE(ChildLifetime::killGroupsForQuit({}), 0);
        return;
    }
    QCOMPARE(ChildLifetime::killGroupsForQuit({group}), 3);
    QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return RunningProcesses::anyRunning(helpers).isEmpty(); }),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(helpers))));
}

QS_REGISTER_TEST(TestChildGroups);
#include "tst_ChildGroups.moc"

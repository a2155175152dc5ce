#include "Platform/ChildGroup.h"
#include "Platform/ChildLifetime.h"
#include "Platform/ChildReaper.h"
#include "Platform/ProcessTable.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/RunningProcesses.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

// A child's own children share its process group: ending the group ends them, however they
// treat the polite signals, and the count the quit's log gives is the number of processes ended.
// Only processes that are ours are ever signalled: a group's number that came round to another
// program once our members had gone leaves that program alone.
class TestChildGroups : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void theGroupIsEndedWholeAndCounted_data();
    void theGroupIsEndedWholeAndCounted();
    void anExitedChildHoldsItsNumberUntilReported();
    void whatMembersForkWhileTheGroupIsEndedEndsWithIt_data();
    void whatMembersForkWhileTheGroupIsEndedEndsWithIt();
    void aNumberTakenByAnotherProgramIsNeverSignalled_data();
    void aNumberTakenByAnotherProgramIsNeverSignalled();
    void orphansAreReapedAsTheyEnd_data();
    void orphansAreReapedAsTheyEnd();
    void aSessionLeaderWhoseParentEndedIsReaped();
    void aGroupEndedAfterTheQuitsKillIsKilledAtOnce();
    void cleanup();
};

namespace {

// A shell that leads its group, with helpers: background helpers of a non-interactive shell
// ignore SIGINT; the one in a subshell that traps them ignores SIGTERM as well.
void startLeader(QProcess &leader, const QString &helpers)
{
    leader.setProgram(QStringLiteral("/bin/sh"));
    leader.setArguments({QStringLiteral("-c"), helpers + QStringLiteral(" read line; wait")});
    ChildLifetime::start(leader);
}

// The helpers below `leader` once there are `count` and each runs `/bin/sleep`: one counted while
// it is still the shell's fork has not yet ignored the signals the row sends, and the row's
// interrupt would end it. The error says what ran below the leader when the bound passed.
std::expected<QList<qint64>, QString> sleepingHelpers(qint64 leader, qsizetype count)
{
    static const QString sleep = QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath();
    QList<qint64> helpers;
    const bool ready = QuillstemTest::waitUntil([&] {
        helpers = RunningProcesses::descendants(leader);
        return helpers.size() == count && std::ranges::all_of(helpers, [](qint64 pid) {
                   return RunningProcesses::program(pid) == sleep;
               });
    });
    if (ready)
        return helpers;
    return std::unexpected(QStringLiteral("waiting for %1 helpers running %2 below the leader "
                                          "%3, which is %4: below it ran %5")
                                   .arg(count)
                                   .arg(sleep)
                                   .arg(leader)
                                   .arg(RunningProcesses::entry(leader).has_value()
                                                ? QStringLiteral("running")
                                                : QStringLiteral("gone"),
                                        RunningProcesses::describePrograms(
                                                RunningProcesses::descendants(leader))));
}

// Reaps the orphan `pid` of the test once it has ended; false when it did not end within the
// bound. What the test's children leave behind comes to the test (ChildLifetime made it their
// subreaper); its own reaper may take it first, which is as good.
bool reapOrphan(qint64 pid)
{
    const QDeadlineTimer hang(QuillstemTest::hangBoundMs(10000));
    while (!hang.hasExpired()) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid_t(pid), &status, WNOHANG);
        if (reaped == pid_t(pid) || (reaped < 0 && errno == ECHILD))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

// The exited children of the test in the group `group` that nobody has reaped yet.
int zombiesIn(qint64 group)
{
    const QList<qint64> children = ProcessTable::ownChildren();
    return int(std::ranges::count_if(children, [group](qint64 child) {
        const std::optional<ProcessTable::Status> status = ProcessTable::status(child);
        return status && status->hasExited && status->group == group;
    }));
}

// The process ids written to `path`, one a line, and whether `word` was written too.
QList<qint64> processesWritten(const QString &path)
{
    QFile file(path);
    QList<qint64> written;
    if (!file.open(QIODevice::ReadOnly))
        return written;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (const qint64 pid = line.toLongLong(); pid > 0)
            written.append(pid);
    }
    return written;
}

bool wasWritten(const QString &path, const QByteArray &word)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().split('\n').contains(word);
}

// The environment of a leader whose scripts write to `jobs` and wait for `go` to exist.
QProcessEnvironment jobFiles(const QString &jobs, const QString &go)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("JOBS"), jobs);
    environment.insert(QStringLiteral("GO"), go);
    return environment;
}

// The running processes of the group, by name, for a failure's message.
QString describeGroup(qint64 group)
{
    return RunningProcesses::describe(ProcessTable::groupMembers(group));
}

// Starts `stranger` (a program that is none of ours) as the leader of a process group whose
// number is `number`, which must be free; false when the kernel would not hand out that number.
enum class Number { Ours, HeldElsewhere, Failed };

// Starts `stranger` as the leader of its own group under the number `number`. Another program
// may fork between our setting of the next number and our own fork: a short-lived one is waited
// out by trying again; a process or thread that keeps the number (another test's executable, a
// thread pool's worker) is reported, and the number cannot be ours for as long as it lives.
Number startWithNumber(QProcess &stranger, qint64 number)
{
    stranger.setProgram(QStringLiteral("/bin/sleep"));
    stranger.setArguments({QStringLiteral("300")});
    stranger.setChildProcessModifier([] { ::setpgid(0, 0); });
    for (int attempt = 0; attempt < 200; ++attempt) {
        QFile lastPid(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        if (!lastPid.open(QIODevice::WriteOnly))
            return Number::Failed;
        lastPid.write(QByteArray::number(number - 1));
        lastPid.close();
        stranger.start();
        if (!stranger.waitForStarted())
            return Number::Failed;
        // Made its group before it ran the program.
        if (stranger.processId() == number)
            return Number::Ours;
        stranger.kill();
        stranger.waitForFinished();
    }
    return Number::HeldElsewhere;
}

// Why this process may not set the next process id, empty when it may. Anyone may open the
// file for writing (its mode is 0666); only a write shows whether the kernel takes the number,
// so what is there is written back.
QString whyTheNextNumberCannotBeSet()
{
    const char *path = "/proc/sys/kernel/ns_last_pid";
    QFile reading(QString::fromLatin1(path));
    if (!reading.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(reading.fileName(), reading.errorString());
    const QByteArray last = reading.readAll().trimmed();
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    const ssize_t written
            = descriptor < 0 ? -1 : ::write(descriptor, last.constData(), size_t(last.size()));
    const int error = errno;
    if (descriptor >= 0)
        ::close(descriptor);
    if (written >= 0)
        return {};
    return QStringLiteral("Only a process that may set the next process id (root) can hand out a "
                          "number: writing %1: %2")
            .arg(reading.fileName(), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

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
    startLeader(leader, QStringLiteral("( trap '' INT TERM; exec sleep 300 ) & sleep 301 &"));
    QVERIFY(leader.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const auto group = std::make_shared<ChildGroup>(&leader);
    QCOMPARE(group->number(), leader.processId());
    const auto ready = sleepingHelpers(leader.processId(), 2);
    if (!ready)
        QFAIL(qPrintable(ready.error()));
    const QList<qint64> helpers = *ready;
    QCOMPARE(ProcessTable::groupMemberCount(group->number()), 3);
    // A session of its own: no terminal of ours to stop it on.
    QCOMPARE(ProcessTable::status(helpers.first())->session, group->number());

    if (leaderEndsFirst) {
        // Interrupted, the leader ends and leaves its helpers: the rest of the group follows it.
        QCOMPARE(group->signal(SIGINT), 3);
        leader.kill();
        QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
        QVERIFY(group->hasMembers());
        ChildLifetime::endGroup(group);
        // SIGTERM ends the one helper at once; the other is killed a second later.
        QVERIFY2(QuillstemTest::waitUntil(
                         [&] { return RunningProcesses::anyRunning(helpers).isEmpty(); },
                         QuillstemTest::hangBound(5s)),
                 qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(helpers))));
        QVERIFY(!group->hasMembers());
        QCOMPARE(ChildLifetime::killGroupsForQuit(), 0);
        return;
    }
    QCOMPARE(ChildLifetime::killGroupsForQuit(), 3);
    QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return RunningProcesses::anyRunning(helpers).isEmpty(); }),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(helpers))));
}

// What signalling a group by its number rests on: a child that has exited is reaped only when
// QProcess, on this thread, hears of it, so while it reports the child running, the child's id,
// and with it the group's number, is still the child's.
void TestChildGroups::anExitedChildHoldsItsNumberUntilReported()
{
    QProcess child;
    child.setProgram(QStringLiteral("/bin/sh"));
    child.setArguments({QStringLiteral("-c"), QStringLiteral("read line")});
    ChildLifetime::start(child);
    QVERIFY(child.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const qint64 pid = child.processId();
    child.closeWriteChannel();
    // No event is processed meanwhile: nothing may reap it.
    const QDeadlineTimer hang(QuillstemTest::hangBoundMs(10000));
    while (!ProcessTable::status(pid).value_or(ProcessTable::Status{}).hasExited
           && !hang.hasExpired())
        std::this_thread::yield();
    QVERIFY2(ProcessTable::status(pid).has_value(), "the child was reaped behind QProcess's back");
    QVERIFY(ProcessTable::status(pid)->hasExited);
    QCOMPARE(child.state(), QProcess::Running);
    QVERIFY(child.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QVERIFY(!ProcessTable::status(pid).has_value());
}

void TestChildGroups::whatMembersForkWhileTheGroupIsEndedEndsWithIt_data()
{
    QTest::addColumn<QString>("leaderSteps");
    QTest::addColumn<QString>("helperScript");
    QTest::addColumn<bool>("byTheQuit");
    // Whether the job starts on the interrupt, before the group is ended.
    QTest::addColumn<bool>("jobOnTheInterrupt");
    // The helper's job is started only once the group is being ended, and its starter is gone.
    // Quiet: the shell's word of its terminated sleep would find the leader's pipes closed.
    const QString trapJob = QStringLiteral(
            "( trap 'sleep 600 & echo $! >> \"$JOBS\"; exit 0' TERM; echo ready >> \"$JOBS\"; "
            "while :; do sleep 0.05; done ) >/dev/null 2>&1 &");
    // Nothing polite ends it, and it starts a job every 20 ms until it is killed.
    const QString forkingLoop = QStringLiteral(
            "( trap '' INT TERM; echo ready >> \"$JOBS\"; "
            "while :; do sleep 600 & echo $! >> \"$JOBS\"; sleep 0.02; done ) >/dev/null 2>&1 &");
    // The leader cleans up for half a second on the interrupt, and reaps its helper meanwhile;
    // the helper, which hears the interrupt too, starts a job that ignores the termination and
    // leaves. Neither the helper nor any member known before is a child of ours by then.
    const QString cleaningLeader
            = QStringLiteral("trap 'sleep 0.5; exit 130' INT; "
                             "env --default-signal=INT sh \"$HELPER\" >/dev/null 2>&1 &");
    const QString jobOnInterrupt = QStringLiteral("trap 'sh \"$JOB\" & exit 0' INT\n"
                                                  "trap '' TERM\n"
                                                  "echo ready >> \"$JOBS\"\n"
                                                  "while :; do sleep 0.05; done\n");
    // The leader starts its helper only as it ends on the interrupt, after the group was read.
    const QString helperOnInterrupt = QStringLiteral(
            "trap 'sh \"$JOB\" >/dev/null 2>&1 & exit 0' INT; echo ready >> \"$JOBS\";");
    QTest::newRow("a job from the SIGTERM trap, the stop's kill")
            << trapJob << QString() << false << false;
    QTest::newRow("a job from the SIGTERM trap, the quit's kill")
            << trapJob << QString() << true << false;
    QTest::newRow("a job every 20 ms, the stop's kill")
            << forkingLoop << QString() << false << false;
    QTest::newRow("a job every 20 ms, the quit's kill")
            << forkingLoop << QString() << true << false;
    QTest::newRow("a job from the helper's SIGINT trap, the stop's kill")
            << cleaningLeader << jobOnInterrupt << false << true;
    QTest::newRow("a job from the helper's SIGINT trap, the quit's kill")
            << cleaningLeader << jobOnInterrupt << true << true;
    QTest::newRow("a helper forked after the first signal, the stop's kill")
            << helperOnInterrupt << QString() << false << true;
    QTest::newRow("a helper forked after the first signal, the quit's kill")
            << helperOnInterrupt << QString() << true << true;
}

// Once the leader has gone, its group is ended by what is known of it and by the orphans of it
// that came to us: a process forked after the last look at the group (a job its helper starts
// when terminated or interrupted, a loop that keeps forking, a helper the leader starts as it
// ends) is ended too, by the kill when the stop's grace is over as by the quit's, and counted.
void TestChildGroups::whatMembersForkWhileTheGroupIsEndedEndsWithIt()
{
    QFETCH(QString, leaderSteps);
    QFETCH(QString, helperScript);
    QFETCH(bool, byTheQuit);
    QFETCH(bool, jobOnTheInterrupt);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString jobs = folder.filePath(QStringLiteral("jobs"));
    const QString helper = folder.filePath(QStringLiteral("helper"));
    const QString job = folder.filePath(QStringLiteral("job"));
    // A job that ignores everything polite, and says so once it does.
    for (const auto &[path, text] : {std::pair{helper, helperScript},
                                     std::pair{job,
                                               QStringLiteral("trap '' INT TERM\n"
                                                              "echo $$ >> \"$JOBS\"\n"
                                                              "exec sleep 600\n")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QProcess leader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("JOBS"), jobs);
    environment.insert(QStringLiteral("HELPER"), helper);
    environment.insert(QStringLiteral("JOB"), job);
    leader.setProcessEnvironment(environment);
    startLeader(leader, leaderSteps);
    QVERIFY(leader.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const auto group = std::make_shared<ChildGroup>(&leader);
    const qint64 number = group->number();
    QVERIFY(QuillstemTest::waitUntil([&] { return wasWritten(jobs, "ready"); }));

    // Asked to stop, the leader ends on the interrupt and leaves its helper behind.
    QVERIFY(group->signal(SIGINT) >= 1);
    QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    if (jobOnTheInterrupt)
        QVERIFY(QuillstemTest::waitUntil([&] { return !processesWritten(jobs).isEmpty(); }));
    RunningProcesses::Followed jobsFollowed;
    ChildLifetime::endGroup(group, byTheQuit ? 600s : 1s);
    if (byTheQuit) {
        // A job runs.
        QVERIFY2(QuillstemTest::waitUntil([&] {
                     return !processesWritten(jobs).isEmpty()
                             && ProcessTable::groupMemberCount(number) >= 1;
                 }),
                 qPrintable(describeGroup(number)));
        // Jobs end only when killed; the loop's own short sleeps come and go.
        const qsizetype running = jobsFollowed.running(processesWritten(jobs)).size();
        const int killed = ChildLifetime::killGroupsForQuit();
        QVERIFY2(killed >= running && killed >= 1,
                 qPrintable(QStringLiteral("%1 killed of %2 jobs").arg(killed).arg(running)));
    }
    // One look at the table may miss a process forked during it: ended means every job written
    // down has ended too.
    const auto everyJobEnded = [&] {
        const QList<qint64> started = processesWritten(jobs);
        return !started.isEmpty() && jobsFollowed.running(started).isEmpty();
    };
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return everyJobEnded() && ProcessTable::groupMemberCount(number) == 0; },
                     QuillstemTest::hangBound(10s)),
             qPrintable(describeGroup(number)));
    QVERIFY(!group->hasMembers());
    QCOMPARE(ChildLifetime::killGroupsForQuit(), 0);
}

void TestChildGroups::aNumberTakenByAnotherProgramIsNeverSignalled_data()
{
    QTest::addColumn<bool>("byTheQuit");
    QTest::newRow("the kill a second after the leader's end") << false;
    QTest::newRow("the quit's kill") << true;
}

// A stopped child's group ends on the termination within its second, its orphans are reaped,
// and another program's process takes the number and leads a group of it: the kill that follows
// (the timer's, or the quit's) leaves it alone and does not count it.
void TestChildGroups::aNumberTakenByAnotherProgramIsNeverSignalled()
{
    QFETCH(bool, byTheQuit);
    if (const QString why = whyTheNextNumberCannotBeSet(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // On a busy machine another program may keep the freed number for itself: that group proves
    // nothing, its grace ends as it would, and a new group is tried.
    QProcess stranger;
    std::list<QProcess> leaders;
    std::shared_ptr<ChildGroup> group;
    std::function<void()> heldKill;
    Number number = Number::HeldElsewhere;
    for (int round = 0; round < 10 && number == Number::HeldElsewhere; ++round) {
        // Emptied as it is run: a round whose termination holds no kill must not pass on the
        // last round's.
        if (heldKill)
            std::exchange(heldKill, nullptr)();
        QProcess &leader = leaders.emplace_back();
        startLeader(leader, QStringLiteral("sleep 301 &"));
        QVERIFY(leader.waitForStarted(QuillstemTest::hangBoundMs(10000)));
        group = std::make_shared<ChildGroup>(&leader);
        const auto ready = sleepingHelpers(leader.processId(), 1);
        if (!ready)
            QFAIL(qPrintable(ready.error()));
        const QList<qint64> helpers = *ready;
        // Asked to stop, the leader ends on the interrupt; its helper does not.
        QCOMPARE(group->signal(SIGINT), 2);
        QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));

        // The rest of the group is ended: the helper ends on the termination and is reaped, and
        // the number is free. The kill waits for the test, however long taking the number takes
        // on a loaded machine: a kill before the stranger runs would find nobody and prove
        // nothing.
        std::chrono::milliseconds heldGrace{0};
        ChildReaper::instance()->setGraceTimer(
                [&](std::chrono::milliseconds grace, std::function<void()> kill) {
                    heldGrace = grace;
                    heldKill = std::move(kill);
                });
        ChildLifetime::endGroup(group);
        ChildReaper::instance()->setGraceTimer({});
        QVERIFY2(heldKill,
                 qPrintable(QStringLiteral("the termination reached no member, so no kill was "
                                           "held; the helper %1 was: %2")
                                    .arg(helpers.first())
                                    .arg(RunningProcesses::describePrograms(helpers))));
        QCOMPARE(heldGrace, std::chrono::milliseconds(1s));
        QVERIFY(reapOrphan(helpers.first()));

        number = startWithNumber(stranger, group->number());
        QVERIFY(number != Number::Failed);
    }
    QVERIFY2(number == Number::Ours, "other programs kept every number we freed");
    QCOMPARE(ProcessTable::status(stranger.processId())->group, group->number());

    if (byTheQuit) {
        QCOMPARE(ChildLifetime::killGroupsForQuit(), 0);
        // The grace's end after the quit finds the group released, and signals nothing.
        heldKill();
    } else {
        heldKill();
        QCOMPARE(ChildLifetime::killGroupsForQuit(), 0);
    }
    QVERIFY(!group->hasMembers());
    QCOMPARE(stranger.state(), QProcess::Running);
    QVERIFY(RunningProcesses::entry(stranger.processId())->isRunning);
    stranger.kill();
    QVERIFY(stranger.waitForFinished());
}

void TestChildGroups::orphansAreReapedAsTheyEnd_data()
{
    QTest::addColumn<int>("orphans");
    QTest::addColumn<bool>("whileEnded");
    QTest::newRow("1 orphan while the group runs") << 1 << false;
    QTest::newRow("200 orphans while the group runs") << 200 << false;
    QTest::newRow("1 orphan while the group is ended") << 1 << true;
    QTest::newRow("200 orphans while the group is ended") << 200 << true;
}

// What a build orphans (a short job started from a subshell that leaves at once) comes to us and
// is reaped as it ends, whether its group still runs or is being ended: no zombie piles up, and
// a reap costs a look at our own children, never a read of the whole process table, however
// many processes the group has left behind.
void TestChildGroups::orphansAreReapedAsTheyEnd()
{
    QFETCH(int, orphans);
    QFETCH(bool, whileEnded);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString jobs = folder.filePath(QStringLiteral("jobs"));
    const QString go = folder.filePath(QStringLiteral("go"));
    QProcess leader;
    QProcessEnvironment environment = jobFiles(jobs, go);
    environment.insert(QStringLiteral("ORPHANS"), QString::number(orphans));
    // An orphan that ended before the subshell that started it would be reaped by that subshell
    // and never come to us, as a short job may on a busy machine: a lone orphan ends once it is
    // ours. Of many, most come to us however busy the machine; each of them checking would
    // double the processes the row starts.
    environment.insert(QStringLiteral("REAPER"),
                       QString::number(QCoreApplication::applicationPid()));
    environment.insert(QStringLiteral("OUTLIVE"),
                       orphans == 1 ? QStringLiteral(
                               "while [ \"$(cut -d' ' -f4 /proc/$$/stat)\" != \"$REAPER\" ]; "
                               "do sleep 0.01; done")
                                    : QStringLiteral("sleep 0.01"));
    leader.setProcessEnvironment(environment);
    // The helper outlives the leader's interrupt and its group's termination.
    startLeader(leader,
                QStringLiteral("( trap '' INT TERM; echo ready >> \"$JOBS\"; "
                               "while [ ! -e \"$GO\" ]; do sleep 0.01; done; "
                               "i=0; while [ $i -lt $ORPHANS ]; do i=$((i + 1)); "
                               "( sh -c \"$OUTLIVE\" & echo $! >> \"$JOBS\" ); done; "
                               "echo orphaned >> \"$JOBS\"; exec sleep 600 ) >/dev/null 2>&1 &"));
    QVERIFY(leader.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const auto group = std::make_shared<ChildGroup>(&leader);
    const qint64 number = group->number();
    QVERIFY(QuillstemTest::waitUntil([&] { return wasWritten(jobs, "ready"); }));
    if (whileEnded) {
        QVERIFY(group->signal(SIGINT) >= 2);
        QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
        ChildLifetime::endGroup(group, 600s);
    }

    const int readsBefore = ProcessTable::wholeTableReads();
    const int reapsBefore = ChildReaper::instance()->reaps();
    QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    // The shell starts them one at a time, as fast as the machine lets it.
    QVERIFY2(QuillstemTest::waitWhileProgressing([&] { return wasWritten(jobs, "orphaned"); },
                                                 [&] { return processesWritten(jobs).size(); }),
             "the shell stopped starting orphans");
    // Each orphan is reaped at the turn of the event loop after it exits: once every one has
    // exited, none is left unreaped while the group goes on (the loop may be a turn behind the
    // last exits when it is looked at, never more).
    RunningProcesses::Followed orphansFollowed;
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] {
                         const QList<qint64> orphaned = processesWritten(jobs);
                         return wasWritten(jobs, "orphaned") && orphaned.size() == orphans
                                 && orphansFollowed.running(orphaned).isEmpty()
                                 && zombiesIn(number) == 0;
                     },
                     QuillstemTest::hangBound(20s)),
             qPrintable(QStringLiteral("%1 zombies in the group").arg(zombiesIn(number))));
    QVERIFY(ChildReaper::instance()->reaps() > reapsBefore);
    QCOMPARE(ProcessTable::wholeTableReads() - readsBefore, 0);
    QVERIFY(group->hasMembers());

    // The group ends, and leaves nothing unreaped.
    QVERIFY(ChildLifetime::killGroupsForQuit() >= 1);
    QVERIFY(whileEnded || leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 return ProcessTable::groupMemberCount(number) == 0 && zombiesIn(number) == 0;
             }),
             qPrintable(describeGroup(number)));
}

// A helper that made a session of its own outlives the build that started it and comes to us:
// once it ends it is reaped like any other orphan, not left until the quit.
void TestChildGroups::aSessionLeaderWhoseParentEndedIsReaped()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString jobs = folder.filePath(QStringLiteral("jobs"));
    const QString go = folder.filePath(QStringLiteral("go"));
    QProcess leader;
    QProcessEnvironment environment = jobFiles(jobs, go);
    leader.setProcessEnvironment(environment);
    leader.setProgram(QStringLiteral("/bin/sh"));
    leader.setArguments({QStringLiteral("-c"),
                         QStringLiteral("setsid sh -c 'echo $$ >> \"$JOBS\"; "
                                        "while [ ! -e \"$GO\" ]; do sleep 0.01; done' "
                                        ">/dev/null 2>&1 &")});
    ChildLifetime::start(leader);
    QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    qint64 sessionLeader = 0;
    QVERIFY(QuillstemTest::waitUntil([&] {
        const QList<qint64> written = processesWritten(jobs);
        sessionLeader = written.value(0);
        const std::optional<ProcessTable::Status> status = ProcessTable::status(sessionLeader);
        return status && status->parent == qint64(::getpid());
    }));
    QCOMPARE(ProcessTable::status(sessionLeader)->session, sessionLeader);

    QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return !ProcessTable::status(sessionLeader).has_value(); }),
             "the session leader was left unreaped");
}

// Once the quit has killed, a group whose end is asked (its leader's end came after the kill)
// is killed at once: no timer is left to fire after the event loop has stopped.
void TestChildGroups::aGroupEndedAfterTheQuitsKillIsKilledAtOnce()
{
    QCOMPARE(ChildLifetime::killGroupsForQuit(), 0);
    QProcess leader;
    startLeader(leader, QStringLiteral("( trap '' INT TERM; exec sleep 300 ) &"));
    QVERIFY(leader.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const auto group = std::make_shared<ChildGroup>(&leader);
    const auto ready = sleepingHelpers(leader.processId(), 1);
    if (!ready)
        QFAIL(qPrintable(ready.error()));
    const QList<qint64> helpers = *ready;
    leader.kill();
    QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    ChildLifetime::endGroup(group, 600s);
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return RunningProcesses::anyRunning(helpers).isEmpty(); }),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(helpers))));
}

void TestChildGroups::cleanup()
{
    // A row that failed half-way ends what it started, as a quit does, so that nothing of it
    // runs on into the next row or is still counted there.
    if (QTest::currentTestFailed())
        QVERIFY(QuillstemTest::waitUntil([] { return ChildLifetime::killGroupsForQuit() == 0; }));
    ChildLifetime::resumeAfterQuit();
    GuardedTest::cleanup();
}

QS_REGISTER_TEST(TestChildGroups);
#include "tst_ChildGroups.moc"

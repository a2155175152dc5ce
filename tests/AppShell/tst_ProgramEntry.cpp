#include "ApplicationProcess.h"
#include "SampleRun.h"
#include "SocketRoundTrip.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/RunningProcesses.h"
#include "support/SmallDisk.h"
#include "support/SocketClient.h"
#include "support/StandinRoot.h"
#include "support/StrangersLock.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Connected sockets of clients that the test drives by hand, closed when it ends.
struct RawConnections
{
    // Copying is deleted, so each descriptor has one owner and is closed exactly once.
    RawConnections() = default;
    RawConnections(const RawConnections &) = delete;
    RawConnections &operator=(const RawConnections &) = delete;
    ~RawConnections()
    {
        // Only descriptors that connected were stored, so each close here is on a real socket.
        for (const int descriptor : descriptors)
            ::close(descriptor);
    }

    bool connectTo(const QString &path)
    {
        // A negative descriptor means the connection failed; only successful ones are kept for
        // closing.
        const int descriptor = SocketClient::connectTo(path);
        if (descriptor >= 0)
            descriptors.push_back(descriptor);
        return descriptor >= 0;
    }

    std::vector<int> descriptors;
};

// Waits for the event on the descriptor; the application is another process.
bool waitFor(int descriptor, short events)
{
    // Bounded at ten seconds. poll returns 1 only when this one descriptor has events, and revents
    // is then masked, so an error or hang-up alone does not pass for the awaited event.
    pollfd watched{descriptor, events, 0};
    return ::poll(&watched, 1, 10000) == 1 && (watched.revents & events) != 0;
}

} // namespace

// The `quillstem` executable itself, started offscreen with a home folder of its own.
class TestProgramEntry : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void terminationSignalsQuitInOrder_data();
    void terminationSignalsQuitInOrder();
    void quittingDuringARunStopsItAndKeepsItsLog();
    void killedDuringARunLeavesNoProcessBehind();
    void anAnsweredStartIsInTheHistory_data();
    void anAnsweredStartIsInTheHistory();
    void changesKeptOnAFullDiskAreSavedAtQuit_data();
    void changesKeptOnAFullDiskAreSavedAtQuit();
    void aSecondCopyLeavesTheRunningOneAloneAndQuits();
    void aCommandLaunchThatCannotServeItsSocketQuits();
    void asRootOnAUsersHomeNothingIsMade();
    void aStartUpThatWaitsEndsOnTermination_data();
    void aStartUpThatWaitsEndsOnTermination();
    void aSocketLockOfAnotherUserEndsTheStartUp();
    void anotherUsersLockIsSaidAtOnce();
    void aFolderMovedFromUnderARunIsLeft_data();
    void aFolderMovedFromUnderARunIsLeft();

private:
    // Starts the application in `home`, answering on its socket there; false when it never did.
    // Its data folder is in the home unless one is given.
    static bool launch(QProcess &application,
                       const QTemporaryDir &home,
                       const QString &systemRoot = {},
                       const QString &dataFolder = {});
    // Each home has its own socket, so a test only ever reaches the application it started.
    static QString socketPath(const QTemporaryDir &home)
    {
        return home.filePath(QStringLiteral("q.sock"));
    }
    // Creates a configuration of the stand-in's sample for an iPhone simulator, runs it and
    // returns its operation once the app runs; nothing when any step failed.
    static std::optional<QUuid> runSample(const QTemporaryDir &home, const StandinRoot &root);
    // Asks the application in `home` for a configuration of the root's sample project.
    static std::optional<QuillstemCommandResponse> createConfiguration(const StandinRoot &root,
                                                                       const QTemporaryDir &home,
                                                                       const QString &name)
    {
        return SampleRun::createConfiguration(root, socketPath(home), name);
    }
};

bool TestProgramEntry::launch(QProcess &application,
                              const QTemporaryDir &home,
                              const QString &systemRoot,
                              const QString &dataFolder)
{
    // Forwards the optional system root and data folder unchanged, with the socket placed inside
    // the home.
    return ApplicationProcess::launch(
            application, home.path(), socketPath(home), systemRoot, dataFolder);
}

void TestProgramEntry::terminationSignalsQuitInOrder_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("clientsNotReading");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 0;
    QTest::newRow("SIGINT") << int(SIGINT) << 0;
    // The third row adds eight stalled clients to show that neither a later ping nor the quit
    // waits on answers that nobody reads.
    QTest::newRow("SIGTERM, eight clients not reading large answers") << int(SIGTERM) << 8;
}

void TestProgramEntry::terminationSignalsQuitInOrder()
{
    QFETCH(int, signal);
    QFETCH(int, clientsNotReading);
    QTemporaryDir home;
    ApplicationProcess::Process application;
    QVERIFY(launch(application, home));

    // Clients that asked for an answer larger than the socket holds and stopped reading it, as a
    // command-line tool suspended with Ctrl-Z does: they hold up neither requests nor quitting.
    QuillstemCommandRequest show
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::showConfiguration);
    // A 900,000-character reference makes the request line, and so the answer, far larger than a
    // socket buffer holds.
    show.configurationReference = QString(900'000, u'x');
    const QByteArray largeAnswerLine = Json::toCompactJson(show.toJson()) + '\n';
    RawConnections notReading;
    for (int index = 0; index < clientsNotReading; ++index) {
        QVERIFY(notReading.connectTo(socketPath(home)));
        // The whole request is sent before waiting, so the application has all of it and begins to
        // answer.
        QVERIFY(QuillstemSocket::sendAll(largeAnswerLine, notReading.descriptors.back()));
        QVERIFY(waitFor(notReading.descriptors.back(), POLLIN)); // the answer has begun
    }
    const auto response = SocketRoundTrip::request(
            socketPath(home), QuillstemCommandRequest::forCommand(QuillstemCommandName::ping));
    QVERIFY(response && response->ok);
    // Answered by this launch's own process while the clients stall, the ping shows that they hold
    // up no other request.
    QCOMPARE(response->app->processIdentifier, qint32(application.processId()));
    // Each of them holds a large part of its answer unread, and the rest is still to come.
    for (const int descriptor : notReading.descriptors) {
        // FIONREAD gives the bytes queued unread. More than 100,000 shows that a large part of the
        // answer arrived; fewer than the request line's size shows that it did not all fit.
        int queued = 0;
        QCOMPARE(::ioctl(descriptor, FIONREAD, &queued), 0);
        QVERIFY2(queued > 100'000 && queued < largeAnswerLine.size(),
                 qPrintable(QString::number(queued)));
    }

    ::kill(pid_t(application.processId()), signal);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    // A normal exit with code 0 means the signal was taken as a request to quit in order, not as a
    // crash.
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application.exitCode(), 0);
    // The socket file is removed on the way out.
    QVERIFY(!QFileInfo::exists(socketPath(home)));
    // A read hang-up on every stalled client shows that the application closed its side, giving up
    // the unread answers instead of waiting for them.
    for (const int descriptor : notReading.descriptors)
        QVERIFY(waitFor(descriptor, POLLRDHUP));
    // Quitting idle writes nothing.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral(".local/share/Quillstem/Logs"))));
}

// The sample run started through this home's socket; its operation id, or nothing.
std::optional<QUuid> TestProgramEntry::runSample(const QTemporaryDir &home, const StandinRoot &root)
{
    return SampleRun::start(root, socketPath(home));
}

void TestProgramEntry::quittingDuringARunStopsItAndKeepsItsLog()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    ApplicationProcess::Process application;
    QVERIFY(launch(application, home, root.path()));
    const std::optional<QUuid> operationID = runSample(home, root);
    QVERIFY(operationID);

    ::kill(pid_t(application.processId()), SIGTERM);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(15000)));
    QCOMPARE(application.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(socketPath(home)));

    const QString logs = home.filePath(QStringLiteral(".local/share/Quillstem/Logs"));
    QFile history(logs + QStringLiteral("/operations.json"));
    QVERIFY(history.open(QIODevice::ReadOnly));
    // The history is a JSON array with the newest record first.
    const QJsonObject newest
            = QJsonDocument::fromJson(history.readAll()).array().first().toObject();
    QCOMPARE(newest.value(QStringLiteral("outcome")).toString(), QStringLiteral("stopped"));
    // Each operation's log is named by its id, upper-cased and without braces.
    QFile operationLog(logs + QStringLiteral("/Operations/")
                       + operationID->toString(QUuid::WithoutBraces).toUpper()
                       + QStringLiteral(".log"));
    QVERIFY(operationLog.open(QIODevice::ReadOnly));
    // The runtime stage marker shows that the log had reached the running stage before the quit,
    // and that it was kept.
    QVERIFY(operationLog.readAll().contains("=== Quillstem stage: runtime ==="));
}

void TestProgramEntry::changesKeptOnAFullDiskAreSavedAtQuit_data()
{
    QTest::addColumn<bool>("spaceReturns");
    QTest::newRow("space returns before the quit") << true;
    QTest::newRow("the disk is still full at the quit") << false;
}

void TestProgramEntry::changesKeptOnAFullDiskAreSavedAtQuit()
{
    QFETCH(bool, spaceReturns);
    SmallDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.error()));
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    ApplicationProcess::Process application;
    // The data folder lies on the small disk, which is filled only after start-up, so launching
    // can still write what it needs.
    QVERIFY(launch(application, home, root.path(), disk.path()));
    // From here on every write to the data folder fails for lack of space.
    QVERIFY2(disk.fill(), qPrintable(disk.error()));

    // Made, and said to be waiting; an agent that asks again gets the same one.
    const QString configurations = disk.filePath(QStringLiteral("Quillstem/configurations.json"));
    std::optional<QString> firstMessage;
    // Asked twice with the same name: the second message must equal the first word for word.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto created = createConfiguration(root, home, QStringLiteral("Kept on a full disk"));
        QVERIFY(created && !created->ok && created->error);
        QVERIFY2(created->error->message.endsWith(
                         QStringLiteral("), but it is not on disk yet. Could not write %1: No "
                                        "space left on device. The change is made in Quillstem "
                                        "and is waiting to be written; it is saved with the next "
                                        "change or as soon as there is room.")
                                 .arg(configurations)),
                 qPrintable(created->error->message));
        if (firstMessage)
            QCOMPARE(created->error->message, *firstMessage);
        firstMessage = created->error->message;
    }
    // One configuration after two requests: the change is held once in memory, although neither
    // write reached the disk.
    const auto listed = SocketRoundTrip::request(
            socketPath(home),
            QuillstemCommandRequest::forCommand(QuillstemCommandName::listConfigurations));
    QVERIFY(listed && listed->configurations);
    QCOMPARE(listed->configurations->size(), 1);

    // Released before the quit, the disk has room, and the waiting change is written as the
    // application quits. Otherwise the file never appears, and the loss is reported on standard
    // error.
    if (spaceReturns)
        disk.release();
    ::kill(pid_t(application.processId()), SIGTERM);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(15000)));
    // Code 0 in both rows: a change that could not be saved does not make the quit fail.
    QCOMPARE(application.exitCode(), 0);
    QFile saved(configurations);
    if (spaceReturns) {
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("Kept on a full disk"));
    } else {
        QVERIFY(!saved.exists());
        const QString systemLog = QString::fromUtf8(application.readAllStandardError());
        QVERIFY2(systemLog.contains(QStringLiteral("Quillstem quit with changes it could not save. "
                                                   "Could not write %1: No space left on device.")
                                            .arg(configurations)),
                 qPrintable(systemLog));
    }
}

void TestProgramEntry::killedDuringARunLeavesNoProcessBehind()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    ApplicationProcess::Process application;
    QVERIFY(launch(application, home, root.path()));
    QVERIFY(runSample(home, root));

    // The launch tool, the app it launched and the device viewer the run opened.
    const QList<qint64> left = RunningProcesses::descendants(application.processId());
    QVERIFY2(left.size() >= 3, qPrintable(RunningProcesses::describe(left)));
    ::kill(pid_t(application.processId()), SIGKILL);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::anyRunning(left).isEmpty(); }),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(left))));

    // Started again, the application ends the interrupted record; its app is gone, so no more is
    // said.
    QVERIFY(launch(application, home, root.path()));
    const auto status = SocketRoundTrip::request(
            socketPath(home), QuillstemCommandRequest::forCommand(QuillstemCommandName::status));
    QVERIFY(status && status->status);
    // Idle after the restart: the interrupted run is not taken up again.
    QCOMPARE(status->status->activity, QStringLiteral("idle"));
    // The history is written off the main thread: the ended record reaches the file soon after.
    const QString historyPath
            = home.filePath(QStringLiteral(".local/share/Quillstem/Logs/operations.json"));
    QJsonObject newest;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 QFile history(historyPath);
                 if (!history.open(QIODevice::ReadOnly))
                     return false;
                 newest = QJsonDocument::fromJson(history.readAll()).array().first().toObject();
                 return newest.contains(QStringLiteral("outcome"));
             }),
             "the interrupted record never reached the history file");
    // Failed, where a quit by SIGTERM records stopped: this record was closed by the next
    // start-up, not by a quit.
    QCOMPARE(newest.value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
    QCOMPARE(newest.value(QStringLiteral("message")).toString(),
             QStringLiteral("Quillstem exited before the operation completed."));
    ::kill(pid_t(application.processId()), SIGTERM);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(10000)));
}

void TestProgramEntry::anAnsweredStartIsInTheHistory_data()
{
    QTest::addColumn<bool>("build");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("build") << true << false;
    QTest::newRow("run") << false << false;
    // Only a build is tried on a full disk; the run row keeps its disk space.
    QTest::newRow("build on a full disk") << true << true;
}

void TestProgramEntry::anAnsweredStartIsInTheHistory()
{
    QFETCH(bool, build);
    QFETCH(bool, fullDisk);
    std::unique_ptr<SmallDisk> disk;
    if (fullDisk) {
        disk = std::make_unique<SmallDisk>();
        if (!disk->isValid())
            QSKIP(qPrintable(disk->error()));
    }
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    // Without a small disk the data folder is the home's usual one, so every row finds its history
    // under dataFolder followed by /Quillstem.
    const QString dataFolder = disk ? disk->path() : home.filePath(QStringLiteral(".local/share"));
    ApplicationProcess::Process application;
    QVERIFY(launch(application, home, root.path(), dataFolder));
    const auto created = createConfiguration(root, home, QStringLiteral("Sample"));
    QVERIFY(created && created->ok);
    // Filled after the configuration is saved, so only the start's own record meets the full disk.
    if (disk)
        QVERIFY2(disk->fill(), qPrintable(disk->error()));

    QuillstemCommandRequest start
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
    start.operation = build ? QuillstemRequestedOperation::build : QuillstemRequestedOperation::run;
    const auto started = SocketRoundTrip::request(socketPath(home), start);
    // Killed the moment the answer is read: nothing after it may be needed.
    ::kill(pid_t(application.processId()), SIGKILL);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    // Checked only after the process has ended, so a failing check never leaves it running.
    QVERIFY(started);
    const QString historyPath = dataFolder + QStringLiteral("/Quillstem/Logs/operations.json");
    // Full-disk rows must take this branch, and the others must not: QVERIFY(fullDisk) here and
    // QVERIFY(!fullDisk) below divide them.
    if (!started->ok) {
        // Told so, never silently: the run began, and it is not in the history yet.
        QVERIFY(fullDisk);
        QVERIFY(started->error);
        QCOMPARE(started->error->code, QStringLiteral("command_failed"));
        // The message names the operation by 36 upper-case hex digits and dashes, then the history
        // file that could not be written. QRegularExpression::escape keeps the path's characters
        // literal.
        const QRegularExpression told(
                QStringLiteral("^Started build for Sample \\(([0-9A-F-]{36})\\), but it is not "
                               "on disk yet\\. Could not write %1: No space left on device\\. "
                               "The change is made in Quillstem and is waiting to be written; it "
                               "is saved with the next change or as soon as there is room\\.$")
                        .arg(QRegularExpression::escape(historyPath)));
        QVERIFY2(told.match(started->error->message).hasMatch(),
                 qPrintable(started->error->message));
        return;
    }
    QVERIFY(!fullDisk);
    QVERIFY(started->operationID);

    QFile history(historyPath);
    QVERIFY(history.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(history.readAll()).array();
    QVERIFY(!records.isEmpty());
    const QJsonObject newest = records.first().toObject();
    // Both ids are upper-cased, so the comparison does not depend on how the file or QUuid writes
    // their letters.
    QCOMPARE(newest.value(QStringLiteral("operation"))
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toString()
                     .toUpper(),
             started->operationID->toString(QUuid::WithoutBraces).toUpper());

    // Started again, the application knows the operation it answered for.
    QVERIFY(launch(application, home, root.path(), dataFolder));
    QuillstemCommandRequest show
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::showOperation);
    show.operationID = started->operationID;
    const auto shown = SocketRoundTrip::request(socketPath(home), show);
    QVERIFY(shown && shown->ok && shown->operationRecord);
    QCOMPARE(shown->operationRecord->operation.id, *started->operationID);
    QCOMPARE(shown->operationRecord->message,
             QStringLiteral("Quillstem exited before the operation completed."));
    ::kill(pid_t(application.processId()), SIGTERM);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(15000)));
}

void TestProgramEntry::aSecondCopyLeavesTheRunningOneAloneAndQuits()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    // A plain QProcess: the second copies below are started by hand, with arguments of their own.
    QProcess first;
    QVERIFY(launch(first, home, root.path()));
    const std::optional<QUuid> operationID = runSample(home, root);
    QVERIFY(operationID);
    // The history is written off the main thread: wait for the running record to reach it.
    QFile history(home.filePath(QStringLiteral(".local/share/Quillstem/Logs/operations.json")));
    QByteArray written;
    // Reopened on each try so that the read sees the latest write. The wait ends once the newest
    // record is running and names its process.
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 history.close();
                 if (!history.open(QIODevice::ReadOnly))
                     return false;
                 written = history.readAll();
                 const QJsonObject newest
                         = QJsonDocument::fromJson(written).array().first().toObject();
                 return newest.value(QStringLiteral("state")).toString()
                         == QStringLiteral("running")
                         && newest.contains(QStringLiteral("processIdentifier"));
             }),
             written.constData());

    // Started by hand from the desktop or for a command over the same folder, it finds the first
    // one and quits, whatever became of the lock file beside the stores.
    const QString lockFile = home.filePath(QStringLiteral(".local/share/Quillstem/instance.lock"));
    const QString linkTarget = home.filePath(QStringLiteral("link target"));
    // An empty target: its size staying zero shows that no copy wrote through the planted link.
    QVERIFY(QFile(linkTarget).open(QIODevice::WriteOnly));
    enum class LockFileState { intact, deleted, link, otherUsersFile };
    const std::pair<LockFileState, const char *> states[] = {
            {LockFileState::intact, "intact"},
            {LockFileState::deleted, "deleted"},
            {LockFileState::link, "a link"},
            {LockFileState::otherUsersFile, "a file of another user"},
    };
    // Each state is set over whatever the previous one left, and the running copy may make the
    // file again in between.
    for (const auto &[state, stateName] : states) {
        // Put in place at once: the running one makes the file anew as soon as it is gone.
        const QString planted = lockFile + QStringLiteral(".planted");
        switch (state) {
        case LockFileState::intact:
            break;
        case LockFileState::deleted:
            QFile::remove(lockFile);
            break;
        case LockFileState::link:
            QVERIFY(QFile::link(linkTarget, planted));
            QCOMPARE(::rename(QFile::encodeName(planted).constData(),
                              QFile::encodeName(lockFile).constData()),
                     0);
            break;
        case LockFileState::otherUsersFile:
            // Handing a file to another user needs root; without root this state is skipped.
            if (::geteuid() != 0)
                continue;
            QVERIFY(QFile(planted).open(QIODevice::WriteOnly));
            QVERIFY(UnprivilegedFileAccess::handOver(planted));
            QCOMPARE(::rename(QFile::encodeName(planted).constData(),
                              QFile::encodeName(lockFile).constData()),
                     0);
            break;
        }
        // Each state is tried as a plain start and as a command launch, which is at most eight
        // second copies.
        for (const QStringList &arguments :
             {QStringList{}, QStringList{QStringLiteral("--quillstem-cli-launch")}}) {
            const QString row = QStringLiteral("lock file %1, arguments \"%2\"")
                                        .arg(QLatin1StringView(stateName), arguments.join(u' '));
            QProcess second;
            QVERIFY(ApplicationProcess::start(
                    second,
                    ApplicationProcess::environment(home.path(), socketPath(home), root.path()),
                    arguments));
            QVERIFY2(second.waitForFinished(QuillstemTest::hangBoundMs(15000)), qPrintable(row));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            // Exit code 0: finding a copy already running is not a failure for the second copy.
            QVERIFY2(second.exitCode() == 0, qPrintable(row));
            const QString systemLog = QString::fromUtf8(second.readAllStandardError());
            QVERIFY2(systemLog.contains(QStringLiteral("Quillstem command server unavailable: "
                                                       "Another Quillstem command server is "
                                                       "already listening at %1.")
                                                .arg(socketPath(home))),
                     qPrintable(row + u'\n' + systemLog));
            history.close();
            QVERIFY(history.open(QIODevice::ReadOnly));
            // The history is unchanged byte for byte: the second copy wrote nothing into the
            // running copy's folder.
            QVERIFY2(history.readAll() == written, qPrintable(row));
        }
    }
    // Nothing was written through the link.
    QCOMPARE(QFileInfo(linkTarget).size(), 0);

    // The run goes on, and its history is as the first one wrote it.
    history.close();
    QVERIFY(history.open(QIODevice::ReadOnly));
    QCOMPARE(history.readAll(), written);
    const auto status = SocketRoundTrip::request(
            socketPath(home), QuillstemCommandRequest::forCommand(QuillstemCommandName::status));
    QVERIFY(status && status->status);
    QCOMPARE(status->status->activity, QStringLiteral("running"));
    const auto ping = SocketRoundTrip::request(
            socketPath(home), QuillstemCommandRequest::forCommand(QuillstemCommandName::ping));
    QVERIFY(ping && ping->app);
    // The pid that answers is still the first copy's.
    QCOMPARE(ping->app->processIdentifier, qint32(first.processId()));
    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(QuillstemTest::hangBoundMs(15000)));
}

void TestProgramEntry::aCommandLaunchThatCannotServeItsSocketQuits()
{
    QTemporaryDir home;
    // A regular file of the user's stands where the socket goes, with content that must survive
    // the launch.
    QFile taken(socketPath(home));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("the user's own file\n");
    taken.close();

    ApplicationProcess::Process application;
    QVERIFY(ApplicationProcess::start(
            application, ApplicationProcess::environment(home.path(), socketPath(home))));
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(15000)));
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
    // Exit code 1 here, where a socket already served by another copy gave 0.
    QCOMPARE(application.exitCode(), 1);
    const QString systemLog = QString::fromUtf8(application.readAllStandardError());
    QVERIFY2(systemLog.contains(
                     QStringLiteral("Quillstem command server unavailable: The Quillstem socket "
                                    "path is taken by a file that is not a socket: %1")
                             .arg(socketPath(home))),
             qPrintable(systemLog));
    QVERIFY(taken.open(QIODevice::ReadOnly));
    // The user's file is left exactly as written.
    QCOMPARE(taken.readAll(), QByteArray("the user's own file\n"));
}

void TestProgramEntry::asRootOnAUsersHomeNothingIsMade()
{
    if (::geteuid() != 0)
        QSKIP("Only root can start Quillstem on another user's home.");
    // As `sudo -E quillstem` would: root, with the user's environment.
    QTemporaryDir home;
    // The home is handed to an unprivileged user, while the application runs as root.
    QVERIFY(UnprivilegedFileAccess::handOver(home.path()));
    ApplicationProcess::Process application;
    QVERIFY(ApplicationProcess::start(
            application, ApplicationProcess::environment(home.path(), socketPath(home))));
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(15000)));
    QCOMPARE(application.exitCode(), 1);
    const QString systemLog = QString::fromUtf8(application.readAllStandardError());
    QVERIFY2(systemLog.contains(QStringLiteral("Quillstem will not start as root on %1, which "
                                               "belongs to nobody: what it made there could no "
                                               "longer be changed by nobody. Start Quillstem as "
                                               "nobody, without sudo.")
                                        .arg(home.path())),
             qPrintable(systemLog));
    // Hidden entries are included, so not even a dot folder may have been made in the home.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestProgramEntry::aStartUpThatWaitsEndsOnTermination_data()
{
    QTest::addColumn<bool>("forTheSocket");
    QTest::newRow("waiting for the socket's lock") << true;
    QTest::newRow("waiting for another copy's start-up") << false;
}

void TestProgramEntry::aStartUpThatWaitsEndsOnTermination()
{
    QFETCH(bool, forTheSocket);
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral(".local/share/Quillstem"));
    QVERIFY(QDir().mkpath(folder));
    // Held by another process of the user's, one that never lets go.
    const QString held = forTheSocket ? socketPath(home) + QStringLiteral(".lock")
                                      : folder + QStringLiteral("/instance.lock");
    const int descriptor
            = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(descriptor >= 0);
    const auto closeHeld = qScopeGuard([descriptor] { ::close(descriptor); });
    // A write lock on the single byte at offset 1. Held as an open file description lock, it stays
    // for as long as this descriptor is open.
    struct flock startUp = {};
    startUp.l_type = F_WRLCK;
    startUp.l_whence = SEEK_SET;
    startUp.l_start = 1;
    startUp.l_len = 1;
    // flock for the socket's lock, a byte range lock for start-up: the two locks whose wait this
    // test ends.
    QVERIFY(forTheSocket ? ::flock(descriptor, LOCK_EX) == 0
                         : ::fcntl(descriptor, F_OFD_SETLK, &startUp) == 0);

    ApplicationProcess::Process application;
    QVERIFY(ApplicationProcess::start(
            application, ApplicationProcess::environment(home.path(), socketPath(home))));
    const QString told = forTheSocket
            ? QStringLiteral("Quillstem is waiting for the lock on %1, which another process "
                             "holds.")
                      .arg(held)
            : QStringLiteral("Quillstem is waiting for another Quillstem to finish starting on "
                             "%1.")
                      .arg(folder);
    QString systemLog;
    // Also stops if the process exits, so a start-up that fails at once is reported with its log
    // instead of waiting out the bound.
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 systemLog += QString::fromUtf8(application.readAllStandardError());
                 return systemLog.contains(told) || application.state() == QProcess::NotRunning;
             }),
             qPrintable(systemLog));
    QVERIFY2(systemLog.contains(told), qPrintable(systemLog));
    ::kill(pid_t(application.processId()), SIGTERM);
    // Ended by the termination, not by the wait's own bound: it says which, however slow the
    // machine is.
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(20000)));
    // Read again after the exit, to get what it said on the way out.
    systemLog += QString::fromUtf8(application.readAllStandardError());
    const QString gaveUp = forTheSocket
            ? QStringLiteral("Quillstem could not lock %1: Quillstem was asked to quit while it "
                             "waited.")
                      .arg(held)
            : QStringLiteral("Quillstem was asked to quit while it waited for another Quillstem "
                             "to start on %1.")
                      .arg(folder);
    QVERIFY2(systemLog.contains(gaveUp), qPrintable(systemLog));
    QVERIFY(!QFileInfo::exists(socketPath(home)));
    // Only the lock file this test made is in the data folder: nothing else was created while it
    // waited.
    if (!forTheSocket)
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("instance.lock")});
}

void TestProgramEntry::aSocketLockOfAnotherUserEndsTheStartUp()
{
    if (::geteuid() != 0)
        QSKIP("Only root can give a file to another user.");
    // Another user's file beside a socket in a shared folder, held by that user for ever.
    QTemporaryDir home;
    const QString lockFile = socketPath(home) + QStringLiteral(".lock");
    // Created with mode 0644 and held with flock, then handed to another user, so this process
    // keeps the lock while the file belongs to someone else.
    const int descriptor
            = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(descriptor >= 0);
    const auto closeHeld = qScopeGuard([descriptor] { ::close(descriptor); });
    QCOMPARE(::flock(descriptor, LOCK_EX), 0);
    QVERIFY(UnprivilegedFileAccess::handOver(lockFile));

    ApplicationProcess::Process application;
    QVERIFY(ApplicationProcess::start(
            application, ApplicationProcess::environment(home.path(), socketPath(home))));
    // Refused at once rather than after waiting for the lock: told by what it says, not by how
    // soon, as a sanitized build on busy cores can take seconds to get this far.
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(20000)));
    QCOMPARE(application.exitCode(), 1);
    const QString systemLog = QString::fromUtf8(application.readAllStandardError());
    // The waiting message must be absent: the application turns the file down by its owner before
    // it tries the lock.
    QVERIFY2(!systemLog.contains(QStringLiteral("is waiting for the lock")), qPrintable(systemLog));
    QVERIFY2(systemLog.contains(QStringLiteral("Quillstem command server unavailable: Quillstem "
                                               "could not lock %1: it is not a regular file of "
                                               "this user. Remove %1, then start Quillstem "
                                               "again.")
                                        .arg(lockFile)),
             qPrintable(systemLog));
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(lockFile).constData(), &status), 0);
    // Still 0644: the application did not change the other user's file.
    QCOMPARE(status.st_mode & 0777, mode_t(0644));
}

void TestProgramEntry::anotherUsersLockIsSaidAtOnce()
{
    if (::geteuid() != 0)
        QSKIP("Only root can run a process as another user.");
    // A folder of an earlier version that others may read, locked by another user's process.
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral(".local/share/Quillstem"));
    QVERIFY(QDir().mkpath(folder));
    // Both folders are opened to 0755 so that another user can read them.
    QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    StrangersLock stranger(folder);
    // holds() reports whether the other user's process got the folder's lock; why() gives the
    // reason when it did not.
    QVERIFY2(stranger.holds(), qPrintable(stranger.why()));

    ApplicationProcess::Process application;
    QVERIFY(ApplicationProcess::start(
            application, ApplicationProcess::environment(home.path(), socketPath(home))));
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QCOMPARE(application.exitCode(), 1);
    const QString said = QString::fromUtf8(application.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("a process of another user (pid %1, user id 65534) "
                                          "holds its lock")
                                   .arg(stranger.pid())),
             qPrintable(said));
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // 0700 afterwards: the application narrowed the folder's mode, even though it refused to
    // start.
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
}

void TestProgramEntry::aFolderMovedFromUnderARunIsLeft_data()
{
    QTest::addColumn<bool>("replacedByALink");
    QTest::newRow("renamed") << false;
    QTest::newRow("renamed, and its name made a link to another folder") << true;
}

void TestProgramEntry::aFolderMovedFromUnderARunIsLeft()
{
    QFETCH(bool, replacedByALink);
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    QProcess first;
    QVERIFY(launch(first, home, root.path()));
    const std::optional<QUuid> operationID = runSample(home, root);
    QVERIFY(operationID);

    // A clean-up, a backup tool or a user resetting the application, while the run goes on.
    const QString folder = home.filePath(QStringLiteral(".local/share/Quillstem"));
    const QString moved = folder + QStringLiteral(".moved");
    const QString other = home.filePath(QStringLiteral("Other"));
    // In the link row the old name then leads to an empty folder, which must stay empty.
    QVERIFY(QDir().rename(folder, moved));
    if (replacedByALink) {
        QVERIFY(QDir().mkpath(other));
        QVERIFY(QFile::link(other, folder));
    }
    // It stops answering and quits, its run ended in the folder it held.
    QVERIFY(first.waitForFinished(QuillstemTest::hangBoundMs(15000)));
    // Exit code 1: leaving a folder moved out from under a run counts as a failed end.
    QCOMPARE(first.exitCode(), 1);
    const QString said = QString::fromUtf8(first.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("Quillstem's folder %1 was moved, replaced or deleted "
                                          "while Quillstem ran. This Quillstem stops answering, "
                                          "ends what it runs and quits; what it still records "
                                          "goes into the folder it held, now %2. Start Quillstem "
                                          "again to use %1.")
                                   .arg(folder, moved)),
             qPrintable(said));
    // The last record was written into the folder under its new name.
    QFile history(moved + QStringLiteral("/Logs/operations.json"));
    QVERIFY(history.open(QIODevice::ReadOnly));
    const QJsonObject newest
            = QJsonDocument::fromJson(history.readAll()).array().first().toObject();
    // The newest record is the run this test started, closed as stopped with the move's message.
    QCOMPARE(QUuid::fromString(newest.value(QStringLiteral("operation"))
                                       .toObject()
                                       .value(QStringLiteral("id"))
                                       .toString()),
             *operationID);
    QCOMPARE(newest.value(QStringLiteral("outcome")).toString(), QStringLiteral("stopped"));
    QCOMPARE(newest.value(QStringLiteral("message")).toString(),
             QStringLiteral("Stopped: Quillstem's folder was moved, replaced or deleted while this "
                            "ran."));
    // Nothing of it was written where its folder stood.
    if (replacedByALink)
        QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    else
        QVERIFY(!QFileInfo::exists(folder));

    // The next copy serves the path, and what it answers stays.
    QProcess second;
    // A fresh copy on the same home takes the old path again.
    QVERIFY(launch(second, home, root.path()));
    const auto created = createConfiguration(root, home, QStringLiteral("After the move"));
    QVERIFY2(created && created->ok,
             qPrintable(created && created->error ? created->error->message : QString()));
    ::kill(pid_t(second.processId()), SIGTERM);
    QVERIFY(second.waitForFinished(QuillstemTest::hangBoundMs(15000)));
    QFile kept(folder + QStringLiteral("/configurations.json"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray configurations = kept.readAll();
    QVERIFY(configurations.contains("After the move"));
    // The configurations at the old path hold the new copy's entry and not the first copy's sample
    // configuration.
    QVERIFY(!configurations.contains("\"Sample\""));
}

QS_REGISTER_TEST(TestProgramEntry);
#include "tst_ProgramEntry.moc"

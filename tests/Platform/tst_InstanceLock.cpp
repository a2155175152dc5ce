/*
 * Tests InstanceLock, which lets one process per data folder hold it, under a fresh temporary home
 * for each test function and each data row. A first claim holds the folder. Later claims return a
 * lock that does not hold it but can read what the holder wrote (its pid, its start, the socket it
 * serves or why it serves none) and can leave it reopen requests. Helpers plant odd entries at the
 * lock file's name, take the file's first byte as a copy from before the folder lock would, and
 * spawn a shell that holds the folder and leaves a child holding it. Claims may take a
 * LockFile::Waiting, whose bound and keepWaiting callback govern a wait for another copy's
 * start-up, and a FolderLocking function that replaces the folder lock so its failures can be
 * simulated.
 */
#include "Platform/InstanceLock.h"
#include "Platform/PrivateFiles.h"
#include "Platform/ProcessTable.h"
#include "support/CoroutineTest.h"
#include "support/StrangersLock.h"
#include "support/TestMain.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, handed to posix_spawn so the shell inherits the test's environment.
extern char **environ;

namespace {

// What a test plants at "instance.lock".
enum class Planted { folder, link, otherUsersFile, pipe };

// What became of a holder that has ended, as a copy started next finds it.
enum class EndedHolder { reaped, notYetReaped, numberCameRound };

// A file system that cannot lock a folder, answering `error`.
template<int error>
int refusingFolderLock(int)
{
    // Answers the template's errno value whatever descriptor it is given, so a claim sees folder
    // locking fail with ENOLCK, EBADF or EOPNOTSUPP on any file system.
    return error;
}

// What a Quillstem of before the folder's lock held: the instance file's first byte, without
// waiting. fcntl's answer.
int lockFirstByte(int descriptor)
{
    struct flock first = {};
    first.l_type = F_WRLCK;
    first.l_whence = SEEK_SET;
    first.l_start = 0;
    first.l_len = 1;
    // F_OFD_SETLK never waits: 0 when byte 0 was taken, -1 when another open file description
    // holds it. Such a lock belongs to the open file description, not the process, so it conflicts
    // even with a lock this same process holds through another open of the file, which lets a test
    // probe its own holder.
    return ::fcntl(descriptor, F_OFD_SETLK, &first);
}

// Starts "/bin/sh -ec script name arguments…" with `input` as its descriptor 3, as a child that
// only the test reaps (QProcess reaps its children at once). -1 when it could not be started.
pid_t startShell(const QByteArray &script, const QList<QByteArray> &arguments, int input)
{
    // "holder" becomes the script's $0, so the first of `arguments` is $1.
    QList<QByteArray> words{"/bin/sh", "-ec", script, "holder"};
    words += arguments;
    std::vector<char *> argv;
    // argv needs mutable char pointers; they point into `words`, which must outlive the spawn.
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    pid_t pid = -1;
    // dup2 leaves the new descriptor 3 without close-on-exec even when `input` has it, as the
    // test's pipe does, so the shell still has it after exec. posix_spawn answers an error number
    // rather than -1, hence the reset of pid.
    if (::posix_spawn_file_actions_adddup2(&actions, input, 3) != 0
        || ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    return pid;
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    // lstat reports a link itself, not its target. A failed call gives 0, which carries no
    // file-type bits, so S_ISREG and S_ISFIFO are false for it.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// Whether another open file description of the file at `path` finds its first byte held.
bool firstByteHeld(const QString &path)
{
    // O_NOFOLLOW makes a link at the path fail instead of probing its target; a failed open counts
    // as not held.
    const int other = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (other < 0)
        return false;
    // A new open file description of the file, so the holder's lock conflicts with it even though
    // the holder runs in this same process.
    const bool held = lockFirstByte(other) != 0;
    ::close(other);
    return held;
}

// A folder in which no entry can be made or renamed while this lives: immutable for root, who
// passes any mode, read-only for others. False when this run cannot make it so.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &path)
        : m_folder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Root passes any permission check, so for root only the immutable flag keeps the folder
        // unwritable; others lose write permission through mode 0500.
        if (m_folder >= 0 && ::geteuid() != 0)
            m_made = ::fchmod(m_folder, 0500) == 0;
        else if (m_folder >= 0 && ::ioctl(m_folder, FS_IOC_GETFLAGS, &m_flags) == 0) {
            // Adds the immutable flag and keeps the flags the folder had, which m_flags holds for
            // the destructor to put back.
            int immutable = m_flags | FS_IMMUTABLE_FL;
            m_made = ::ioctl(m_folder, FS_IOC_SETFLAGS, &immutable) == 0;
        }
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;
    ~UnwritableFolder()
    {
        // Undoes only what the constructor made: mode 0700 for others, the original flags for
        // root. The test sets the folder to 0700 first, so the mode is left as it was.
        if (m_made && ::geteuid() != 0)
            (void)::fchmod(m_folder, 0700);
        else if (m_made)
            (void)::ioctl(m_folder, FS_IOC_SETFLAGS, &m_flags);
        if (m_folder >= 0)
            ::close(m_folder);
    }
    bool isMade() const { return m_made; }

private:
    // -1 when the folder could not be opened, and then m_made stays false.
    int m_folder;
    int m_flags = 0;
    bool m_made = false;
};

} // namespace

Q_DECLARE_METATYPE(Planted)
Q_DECLARE_METATYPE(EndedHolder)
Q_DECLARE_METATYPE(StrangersLock::Hold)
Q_DECLARE_METATYPE(InstanceLock::FolderLocking)

// A failed claim says why.
#define QVERIFY_CLAIMED(claimed) \
    QVERIFY2(claimed, qPrintable(claimed ? QString() : claimed.error()))

class TestInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each function and each data row, so each starts from an empty home
    // and the previous home is removed.
    void init() { m_home = std::make_unique<QTemporaryDir>(); }
    void oneHolderPerFolder();
    void aClaimWaitsForAnotherCopysStartUp();
    void aWaitForAStartUpEnds_data();
    void aWaitForAStartUpEnds();
    void reopenRequestsReachTheHolderOnce();
    void theHolderTellsWhereItAnswers();
    void theFolderIsHeldWhateverStandsAtTheFile_data();
    void theFolderIsHeldWhateverStandsAtTheFile();
    void aDeletedFileNeitherFreesTheFolderNorStaysLost();
    void aFolderOfAnotherUserIsRefused();
    void aCopyThatHoldsOnlyTheFileIsNotRunBeside();
    void aCopyStartedAfterItsHolderEndedWaitsForWhatItLeft_data();
    void aCopyStartedAfterItsHolderEndedWaitsForWhatItLeft();
    void aLockFileOfAnotherUserIsRefusedUnchanged();
    void theHolderTellsWhoItIsAndWhyItServesNothing();
    void theHolderSeesItsFolderLeaveItsPath();
    void theHolderWritesIntoTheFolderItHolds();
    void aFolderOthersCanReadIsMadePrivate();
    void anotherUsersLockIsSaidAtOnce();
    void whereTheFolderCannotBeLockedTheFileIs_data();
    void whereTheFolderCannotBeLockedTheFileIs();
    void anotherUsersLockOnTheFileIsSaidAtOnce_data();
    void anotherUsersLockOnTheFileIsSaidAtOnce();
    void whereNeitherFolderNorFileCanBeLockedNothingStarts_data();
    void whereNeitherFolderNorFileCanBeLockedNothingStarts();

private:
    // Only a path: nothing here creates the folder, which claim or plant does.
    QString folder() const { return m_home->filePath(QStringLiteral("Quillstem")); }
    // Plants the entry at "instance.lock"; false when this run cannot make it.
    bool plant(Planted planted);
    // How a claim names another user's ("nobody") process that holds `what`.
    QString strangerSaid(const QString &what, pid_t pid) const
    {
        // The message expected when a process of user id 65534 holds the folder or its file;
        // `what` names which of the two it holds.
        return QStringLiteral("Quillstem cannot start on %1: a process of another user (pid %2, "
                              "user id 65534) holds %3, which only this user's Quillstem may "
                              "hold. The folder is private now; once that process ends (its user "
                              "or an administrator can end it with 'kill %2'), start Quillstem "
                              "again.")
                .arg(folder())
                .arg(pid)
                .arg(what);
    }

    std::unique_ptr<QTemporaryDir> m_home;
};

// Removes any earlier entry first. On a failed mkpath, open, chmod or handOver it answers false
// rather than planting half an entry.
bool TestInstanceLock::plant(Planted planted)
{
    const QString path = InstanceLock::filePath(folder());
    if (!QDir().mkpath(folder()))
        return false;
    QFile::remove(path);
    switch (planted) {
    case Planted::folder:
        return QDir().mkdir(path);
    case Planted::link: {
        // An empty file the link points to; its size is checked later to show the claim never
        // wrote through the link.
        QFile target(m_home->filePath(QStringLiteral("target")));
        if (!target.open(QIODevice::WriteOnly))
            return false;
        target.close();
        return QFile::link(target.fileName(), path);
    }
    case Planted::otherUsersFile: {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
        // Mode 0644 before handing the file to another user, so a later check can show the claim
        // left that mode as it was.
        return ::chmod(QFile::encodeName(path).constData(), 0644) == 0
                && UnprivilegedFileAccess::handOver(path);
    }
    case Planted::pipe:
        // A named pipe with no writer, an entry that is neither a regular file nor a link.
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    return false;
}

void TestInstanceLock::oneHolderPerFolder()
{
    auto claimed = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(claimed);
    std::optional<InstanceLock> first(std::move(*claimed));
    QVERIFY(first->isOurs());
    // Until the start-up ends, a later claim waits for it, as the next test shows; ending it here
    // lets the second claim defer at once.
    first->endStartUp();
    QCOMPARE(first->filePath(), folder() + QStringLiteral("/instance.lock"));

    // A holder that runs is deferred to at once: nothing waits for it to let go.
    int waited = 0;
    // Counts each call of the callback that keeps a wait going; it stays 0 because nothing waits
    // for a holder whose start-up has ended.
    const LockFile::Waiting counting{InstanceLock::startUpBound, [&waited] {
                                         ++waited;
                                         return true;
                                     }};
    const auto second = InstanceLock::claim(folder(), counting);
    QVERIFY_CLAIMED(second);
    QVERIFY(!second->isOurs());
    QCOMPARE(waited, 0);
    // A different folder is claimed independently of the held one.
    const auto elsewhere = InstanceLock::claim(m_home->filePath(QStringLiteral("Elsewhere")));
    QVERIFY_CLAIMED(elsewhere);
    QVERIFY(elsewhere->isOurs());

    // The folder is free again once its holder is gone.
    first.reset();
    const auto third = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(third);
    QVERIFY(third->isOurs());
    // The lock file is made with mode 0600 whatever the umask allows.
    QCOMPARE(modeOf(third->filePath()) & 0777, mode_t(0600));
}

void TestInstanceLock::aClaimWaitsForAnotherCopysStartUp()
{
    auto claimed = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(claimed);
    InstanceLock &starting = *claimed;
    QVERIFY(starting.isOurs());

    std::atomic<int> refusals = 0;
    std::atomic<bool> startUpEnded = false;
    std::optional<bool> secondIsOurs;
    bool endedBeforeTheSecondLooked = false;
    // The claim blocks while it waits, so it runs on another thread while this one ends the
    // start-up.
    std::thread second([&] {
        const LockFile::Waiting waiting{std::chrono::minutes(1), [&refusals] {
                                            ++refusals;
                                            return true;
                                        }};
        const auto looked = InstanceLock::claim(folder(), waiting);
        // Reads the flag only after the claim returned, so true means the claim returned after the
        // main thread set it, that is once the start-up ended.
        endedBeforeTheSecondLooked = startUpEnded;
        secondIsOurs = looked ? std::optional(looked->isOurs()) : std::nullopt;
    });
    // A callback call shows the second claim has found the start-up running and is waiting.
    const bool waiting = QuillstemTest::waitUntil([&] { return refusals > 0; });
    // Set before endStartUp, so a claim that returned before the start-up ended would read false.
    startUpEnded = true;
    starting.endStartUp();
    second.join();
    QVERIFY(waiting);
    QVERIFY(endedBeforeTheSecondLooked);
    QCOMPARE(secondIsOurs, std::optional(false));
}

void TestInstanceLock::aWaitForAStartUpEnds_data()
{
    QTest::addColumn<bool>("terminated");
    QTest::newRow("the bound passes: it looks all the same") << false;
    QTest::newRow("termination is asked for: it gives up") << true;
}

void TestInstanceLock::aWaitForAStartUpEnds()
{
    QFETCH(bool, terminated);
    // A copy whose start-up hangs.
    auto starting = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(starting);
    // With termination asked for, the bound is a minute, so only the callback's false can end the
    // wait; otherwise 30 ms pass with the callback answering true.
    const LockFile::Waiting waiting{terminated ? std::chrono::milliseconds(std::chrono::minutes(1))
                                               : std::chrono::milliseconds(30),
                                    [terminated] {
                                        return !terminated;
                                    }};
    const auto looked = InstanceLock::claim(folder(), waiting);
    if (terminated) {
        QVERIFY(!looked);
        // A callback that answers false makes the claim fail with this message instead of giving a
        // lock that does not hold the folder.
        QCOMPARE(looked.error(),
                 QStringLiteral("Quillstem was asked to quit while it waited for another "
                                "Quillstem to start on %1.")
                         .arg(folder()));
    } else {
        QVERIFY_CLAIMED(looked);
        // Once the bound passes, the claim defers to the copy that is still starting rather than
        // taking the folder.
        QVERIFY(!looked->isOurs());
    }
}

void TestInstanceLock::reopenRequestsReachTheHolderOnce()
{
    auto holder = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(holder);
    holder->endStartUp();
    // The holder neither finds a request before any was made nor can request one of itself.
    QVERIFY(!holder->takeReopenRequest());
    QVERIFY(!holder->requestReopen());
    {
        auto later = InstanceLock::claim(folder());
        QVERIFY_CLAIMED(later);
        QVERIFY(!later->isOurs());
        QVERIFY(later->requestReopen());
        // A second request before any was taken still succeeds; the two arrive as one, since only
        // one take succeeds below.
        QVERIFY(later->requestReopen());
        // Only the holder takes requests.
        QVERIFY(!later->takeReopenRequest());
    }
    QVERIFY(holder->takeReopenRequest());
    QVERIFY(!holder->takeReopenRequest());
}

void TestInstanceLock::theHolderTellsWhereItAnswers()
{
    auto holder = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(holder);
    {
        // A zero bound and no callback: the claim does not wait for the running start-up, and
        // nothing has been recorded yet.
        const auto early = InstanceLock::claim(folder(), {std::chrono::milliseconds(0), {}});
        QVERIFY_CLAIMED(early);
        QCOMPARE(early->servedSocket(), std::nullopt);
    }
    // A path that could read as a request.
    const QString socket = m_home->filePath(QStringLiteral("reopen\nreopen"));
    holder->recordServedSocket(socket);
    const QString served = m_home->filePath(QStringLiteral("a socket that serves/reopen"));
    // The second recording replaces the first; only `served` is seen below.
    holder->recordServedSocket(served);
    holder->endStartUp();
    auto later = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(later);
    QCOMPARE(later->servedSocket(), std::optional(served));
    // The recorded path with its "reopen" line made no request.
    QVERIFY(!holder->takeReopenRequest());
    // A request used up leaves the socket told.
    QVERIFY(later->requestReopen());
    QVERIFY(holder->takeReopenRequest());
    QCOMPARE(later->servedSocket(), std::optional(served));
}

void TestInstanceLock::theFolderIsHeldWhateverStandsAtTheFile_data()
{
    // Four kinds of entry, each planted before the claim and while the folder is held: eight rows.
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("beforeTheHolder");
    for (const bool before : {true, false}) {
        const char *when = before ? "before the holder came" : "while the holder holds it";
        QTest::addRow("a folder, %s", when) << Planted::folder << before;
        QTest::addRow("a link to a file, %s", when) << Planted::link << before;
        QTest::addRow("a file of another user, %s", when) << Planted::otherUsersFile << before;
        QTest::addRow("a pipe, %s", when) << Planted::pipe << before;
    }
}

void TestInstanceLock::theFolderIsHeldWhateverStandsAtTheFile()
{
    QFETCH(Planted, planted);
    QFETCH(bool, beforeTheHolder);
    // Rows with a file of another user need root; the others run for any user.
    if (planted == Planted::otherUsersFile && ::geteuid() != 0)
        QSKIP("Only root can give a file to another user.");
    const QString path = InstanceLock::filePath(folder());
    mode_t plantedMode = 0;
    if (beforeTheHolder) {
        QVERIFY(plant(planted));
        plantedMode = modeOf(path);
    }
    auto claimed = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(claimed);
    std::optional<InstanceLock> holder(std::move(*claimed));
    QVERIFY(holder->isOurs());
    holder->endStartUp();
    if (!beforeTheHolder) {
        QVERIFY(plant(planted));
        plantedMode = modeOf(path);
        // While the folder is held, renewFile moves the planted entry aside and makes the file
        // anew, answering true.
        QVERIFY(holder->renewFile());
    }

    // Moved aside as it was, neither deleted, opened nor followed; a fresh file of the user's
    // stands at the name, its first byte held: a copy on another machine finds the holder there.
    const QStringList aside
            = QDir(folder()).entryList({QStringLiteral("instance.lock.unreadable-*")},
                                       QDir::AllEntries | QDir::System | QDir::Hidden);
    QCOMPARE(aside.size(), 1);
    // The mode of the aside entry equals what was planted, so the same entry was moved rather than
    // a new one made.
    QCOMPARE(modeOf(QDir(folder()).filePath(aside.first())), plantedMode);
    if (planted == Planted::link)
        QCOMPARE(QFileInfo(m_home->filePath(QStringLiteral("target"))).size(), 0);
    QVERIFY(S_ISREG(modeOf(path)));
    QCOMPARE(modeOf(path) & 0777, mode_t(0600));
    QVERIFY(firstByteHeld(path));
    // With a regular file of the user in place, renewFile has nothing to do and answers false.
    QVERIFY(!holder->renewFile());

    // No second holder, and the holder hears it.
    const auto second = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(second);
    QVERIFY(!second->isOurs());
    QVERIFY(second->requestReopen());
    QVERIFY(holder->takeReopenRequest());

    holder.reset();
    const auto after = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(after);
    QVERIFY(after->isOurs());
}

void TestInstanceLock::aDeletedFileNeitherFreesTheFolderNorStaysLost()
{
    auto holder = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(holder);
    holder->endStartUp();
    // Recorded before the file is removed; the third claim still reads it, so it survives the
    // file's renewal.
    const QString served = m_home->filePath(QStringLiteral("q.sock"));
    holder->recordServedSocket(served);
    QVERIFY(QFile::remove(holder->filePath()));

    // A clean-up of stale lock files: the next copy makes a new file and still finds the folder
    // held.
    {
        const auto second = InstanceLock::claim(folder());
        QVERIFY_CLAIMED(second);
        // The file is gone but the folder's own lock is still held, so the second claim defers.
        QVERIFY(!second->isOurs());
    }
    // The holder takes the file up again, and later copies learn where it answers.
    QVERIFY(holder->renewFile());
    // The first call made the file anew, the second finds it in place.
    QVERIFY(!holder->renewFile());
    // A copy of before the folder's lock, which looks only at the file's first byte, finds the
    // renewed file held too.
    {
        const int earlier
                = ::open(QFile::encodeName(holder->filePath()).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(earlier >= 0);
        const int taken = lockFirstByte(earlier);
        ::close(earlier);
        // -1: the renewed file's first byte is held by the holder, not only the folder.
        QCOMPARE(taken, -1);
    }
    const auto third = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(third);
    QVERIFY(!third->isOurs());
    QCOMPARE(third->servedSocket(), std::optional(served));
    QVERIFY(third->requestReopen());
    QVERIFY(holder->takeReopenRequest());
}

void TestInstanceLock::aFolderOfAnotherUserIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("Only root can give a folder to another user.");
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(UnprivilegedFileAccess::handOver(folder()));
    const auto claimed = InstanceLock::claim(folder());
    // Refused before anything is made inside: no lock file appears below.
    QVERIFY(!claimed);
    QCOMPARE(claimed.error(),
             QStringLiteral("Quillstem cannot use %1: it is not a folder of this user. Start "
                            "Quillstem as the user whose folder it is, or set XDG_DATA_HOME to a "
                            "folder of your own.")
                     .arg(folder()));
    QVERIFY(!QFileInfo::exists(InstanceLock::filePath(folder())));
}

void TestInstanceLock::aCopyThatHoldsOnlyTheFileIsNotRunBeside()
{
    // As a Quillstem of before the folder's lock holds it: the file's first byte alone.
    QVERIFY(QDir().mkpath(folder()));
    const QString path = InstanceLock::filePath(folder());
    const int earlier
            = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(earlier >= 0);
    // 0: byte 0 is taken through this descriptor, and the claim finds it held though the folder is
    // not.
    QCOMPARE(lockFirstByte(earlier), 0);
    {
        const auto claimed = InstanceLock::claim(folder());
        QVERIFY_CLAIMED(claimed);
        QVERIFY(!claimed->isOurs());
    }
    ::close(earlier);
    const auto claimed = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(claimed);
    QVERIFY(claimed->isOurs());
}

void TestInstanceLock::aCopyStartedAfterItsHolderEndedWaitsForWhatItLeft_data()
{
    // Which of three endings the holder shell meets before a copy is claimed.
    QTest::addColumn<EndedHolder>("ended");
    // Whether the holder wrote when it started, as holders of earlier versions did not.
    QTest::addColumn<bool>("toldItsStart");
    // Whether the child that still holds the folder ends during the claim's wait.
    QTest::addColumn<bool>("letsGoWhileWaitedFor");
    QTest::newRow("what it left lets go: the folder is taken")
            << EndedHolder::reaped << false << true;
    QTest::newRow("what it left outlives the wait: the copy defers as before")
            << EndedHolder::reaped << false << false;
    QTest::newRow("exited, not yet reaped: the folder is taken")
            << EndedHolder::notYetReaped << true << true;
    QTest::newRow("exited, not yet reaped, its start not told: the folder is taken")
            << EndedHolder::notYetReaped << false << true;
    QTest::newRow("its number came round to another process: the folder is taken")
            << EndedHolder::numberCameRound << true << true;
}

void TestInstanceLock::aCopyStartedAfterItsHolderEndedWaitsForWhatItLeft()
{
    QFETCH(EndedHolder, ended);
    QFETCH(bool, toldItsStart);
    QFETCH(bool, letsGoWhileWaitedFor);
    // A holder killed while it was starting a program: the child it had forked shares the open
    // folder, and with it the lock, until it runs its program or ends. Here the holder is a shell
    // and the child a subshell that ends once the pipe on its descriptor 3 is closed.
    QVERIFY(QDir().mkpath(folder()));
    // Descriptor 3 of the holder and its child is the read end; the child's read returns once
    // every write end is closed, and then the child ends and the folder's lock goes with it.
    int pipe[2];
    QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
    const auto closeReading = qScopeGuard([&pipe] { ::close(pipe[0]); });
    // Closes the write end once; further calls answer false, and the scope guard below runs it on
    // any early return.
    const auto letGo = [&pipe] {
        const bool closed = pipe[1] >= 0 && ::close(pipe[1]) == 0;
        pipe[1] = -1;
        return closed;
    };
    const auto letGoAnyway = qScopeGuard(letGo);
    // The shell opens the folder on descriptor 9, takes an exclusive flock on it without waiting,
    // and writes its pid into the file, all under -e so a failed step ends it. The background
    // subshell inherits descriptor 9 and keeps the lock after the shell exits.
    const pid_t holder = startShell("umask 077; exec 9<\"$1\"; flock -x -n 9; "
                                    "printf 'pid=%s\\n' \"$$\" > \"$1/instance.lock\"; "
                                    "( read -r line <&3 ) &",
                                    {QFile::encodeName(folder())},
                                    pipe[0]);
    QVERIFY(holder > 0);
    // Its number is the test's until the test reaps it: no other process can have it meanwhile.
    bool reaped = false;
    int exitStatus = 0;
    const auto reap = [&] {
        reaped = ::waitpid(holder, &exitStatus, 0) == holder;
        return reaped && WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0;
    };
    // On an early return the holder is killed and reaped, so no zombie is left with the test.
    const auto reapAnyway = qScopeGuard([&] {
        if (!reaped) {
            ::kill(holder, SIGKILL);
            reap();
        }
    });
    std::optional<ProcessTable::Status> exited;
    // The shell has exited but, unreaped, stays in the process table; startTicks is read from this
    // entry.
    QVERIFY(QuillstemTest::waitUntil([&] {
        exited = ProcessTable::status(holder);
        return exited && exited->hasExited;
    }));
    // After reaping, the pid is free again, and the claim must tell an ended holder from a running
    // one.
    if (ended != EndedHolder::notYetReaped)
        QVERIFY(reap());
    if (toldItsStart) {
        // What a holder that tells its start writes. The number of one that came round is this
        // test's process now, which started at another time than the one written.
        qint64 pid = holder;
        // The holder's real start, which, together with its pid, is what a holder that tells its
        // start writes.
        qint64 started = exited->startTicks;
        if (ended == EndedHolder::numberCameRound) {
            const auto own = ProcessTable::status(::getpid());
            QVERIFY(own);
            pid = ::getpid();
            // A running pid with a start that differs from the written one: if this process
            // started at tick 5000, the file says 4999, and the claim must not take the pid's
            // owner for the holder.
            started = own->startTicks - 1;
        }
        // The file is rewritten in the shell's place as it would have written it, replacing its
        // pid-only line.
        const QByteArray told = "pid=" + QByteArray::number(pid)
                + "\nstarted=" + QByteArray::number(started) + '\n';
        QFile file(InstanceLock::filePath(folder()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(told), told.size());
    }

    int asked = 0;
    bool letGone = false;
    LockFile::Waiting waiting = LockFile::Waiting::standard(
            letsGoWhileWaitedFor ? InstanceLock::startUpBound : std::chrono::milliseconds(300));
    waiting.keepWaiting = [&] {
        // Asked only once the lock was found held.
        if (asked++ == 0 && letsGoWhileWaitedFor)
            letGone = letGo();
        return true;
    };
    const auto claimed = InstanceLock::claim(folder(), waiting);
    // Closed before any check can return, so the child ends and the holder can be reaped below.
    if (!letGone)
        QVERIFY(letGo());
    QVERIFY_CLAIMED(claimed);
    QVERIFY(asked > 0);
    // The folder is taken only where the child let go during the wait.
    QCOMPARE(claimed->isOurs(), letsGoWhileWaitedFor);
    if (!reaped)
        QVERIFY(reap());
}

void TestInstanceLock::aLockFileOfAnotherUserIsRefusedUnchanged()
{
    if (::geteuid() != 0)
        QSKIP("Only root can give a file to another user.");
    QVERIFY(plant(Planted::otherUsersFile));
    const QString path = InstanceLock::filePath(folder());
    // Opening refuses the planted file before anything is changed on it.
    const auto opened = LockFile::open(path);
    QVERIFY(!opened);
    QCOMPARE(opened.error(), QStringLiteral("it is not a regular file of this user."));
    // Root may change the mode of anyone's file; it must not have.
    QCOMPARE(modeOf(path) & 0777, mode_t(0644));
}

void TestInstanceLock::theHolderTellsWhoItIsAndWhyItServesNothing()
{
    auto holder = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(holder);
    holder->endStartUp();
    const qint64 pid = ::getpid();
    const auto own = ProcessTable::status(pid);
    QVERIFY(own);
    // The holder's expected description for a given socket and reason, with this process's pid and
    // start.
    const auto told = [pid, started = own->startTicks](std::optional<QString> socket,
                                                       std::optional<QString> unserved) {
        return std::optional(
                InstanceLock::Holder{pid, std::move(socket), std::move(unserved), false, started});
    };
    auto later = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(later);
    // Nothing recorded yet: neither a socket nor a reason is told.
    QCOMPARE(later->holder(), told(std::nullopt, std::nullopt));
    holder->recordUnserved(QStringLiteral("The socket path is taken\nby a file."));
    QCOMPARE(later->holder(),
             told(std::nullopt, QStringLiteral("The socket path is taken by a file.")));
    QCOMPARE(later->servedSocket(), std::nullopt);
    const QString served = m_home->filePath(QStringLiteral("q.sock"));
    holder->recordServedSocket(served);
    // Recording a served socket replaces the reason the holder served nothing.
    QCOMPARE(later->holder(), told(served, std::nullopt));
    // A request used up leaves all of it told.
    QVERIFY(later->requestReopen());
    QVERIFY(holder->takeReopenRequest());
    QCOMPARE(later->holder(), told(served, std::nullopt));
    // A start that cannot be read is not told: the holder is known by its number alone, as one
    // of an earlier version is.
    QFile file(holder->filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A start that is not a number.
    QVERIFY(file.write("pid=" + QByteArray::number(pid) + "\nstarted=12x\n") > 0);
    file.close();
    // With an unreadable start, the holder is told by its pid alone, socket and reason included.
    QCOMPARE(later->holder(), std::optional(InstanceLock::Holder{pid, std::nullopt, std::nullopt}));
}

void TestInstanceLock::theHolderSeesItsFolderLeaveItsPath()
{
    auto holder = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(holder);
    holder->endStartUp();
    QVERIFY(holder->isAtItsPath());
    const QString moved = folder() + QStringLiteral(".moved");
    QVERIFY(QDir().rename(folder(), moved));
    QVERIFY(!holder->isAtItsPath());
    // The holder still holds the folder it opened and reports where that folder is now.
    QCOMPARE(holder->heldFolderNow(), moved);
    // Its name made a link to another folder leads elsewhere, and its file is not made anew there.
    const QString other = m_home->filePath(QStringLiteral("Other"));
    QVERIFY(QDir().mkpath(other));
    QVERIFY(QFile::link(other, folder()));
    QVERIFY(!holder->isAtItsPath());
    QVERIFY(QFile::remove(moved + QStringLiteral("/instance.lock")));
    // A holder whose folder left the path makes no file at the path's new target, so Other stays
    // empty.
    QVERIFY(!holder->renewFile());
    QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // A link to the folder it holds leads there still.
    QVERIFY(QFile::remove(folder()));
    QVERIFY(QFile::link(moved, folder()));
    // The path leads to the held folder again, through a link or, below, under its own name.
    QVERIFY(holder->isAtItsPath());
    QVERIFY(QFile::remove(folder()));
    QVERIFY(QDir().rename(moved, folder()));
    QVERIFY(holder->isAtItsPath());
}

void TestInstanceLock::theHolderWritesIntoTheFolderItHolds()
{
    auto claimed = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(claimed);
    std::optional<InstanceLock> holder(std::move(*claimed));
    holder->endStartUp();
    const QString moved = folder() + QStringLiteral(".moved");
    QVERIFY(QDir().rename(folder(), moved));
    // Another copy's new folder at the path.
    QVERIFY(QDir().mkpath(folder()));
    const QString file = folder() + QStringLiteral("/Logs/operations.json");
    // While held, the write goes into the held folder under its new name; the folder now at the
    // path gets no Logs entry.
    QVERIFY(PrivateFiles::writeFile(file, "held"));
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QFile written(moved + QStringLiteral("/Logs/operations.json"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("held"));
    // Without a holder, paths are paths again.
    holder.reset();
    // Once the holder is gone, the same path leads to the new folder at it.
    QVERIFY(PrivateFiles::writeFile(file, "by path"));
    QVERIFY(QFileInfo::exists(file));
}

void TestInstanceLock::aFolderOthersCanReadIsMadePrivate()
{
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0755) == 0);
    const auto claimed = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(claimed);
    QVERIFY(claimed->isOurs());
    // Claiming narrows the folder from 0755 to 0700.
    QCOMPARE(modeOf(folder()) & 0777, mode_t(0700));
}

void TestInstanceLock::anotherUsersLockIsSaidAtOnce()
{
    if (::geteuid() != 0)
        QSKIP("Only root can run a process as another user.");
    QVERIFY(QDir().mkpath(folder()));
    // The home and the folder are made searchable by others, so the process of another user can
    // reach the folder and lock it.
    QVERIFY(::chmod(QFile::encodeName(m_home->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0755) == 0);
    StrangersLock stranger(folder());
    QVERIFY2(stranger.holds(), qPrintable(stranger.why()));
    const pid_t pid = stranger.pid();

    const auto claimed = InstanceLock::claim(folder());
    // Ended before any check, so a failing check does not leave the other user's process running.
    stranger.end();
    QVERIFY(!claimed);
    QCOMPARE(claimed.error(), strangerSaid(QStringLiteral("its lock"), pid));
    // The claim fails but still narrows the folder to 0700, as the message says.
    QCOMPARE(modeOf(folder()) & 0777, mode_t(0700));
    // Once it has ended, the folder is this user's Quillstem's again.
    const auto after = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(after);
    QVERIFY(after->isOurs());
}

void TestInstanceLock::whereTheFolderCannotBeLockedTheFileIs_data()
{
    QTest::addColumn<InstanceLock::FolderLocking>("folderLocking");
    QTest::newRow("no locks (ENOLCK)") << InstanceLock::FolderLocking(refusingFolderLock<ENOLCK>);
    QTest::newRow("a folder is not open for writing (EBADF)")
            << InstanceLock::FolderLocking(refusingFolderLock<EBADF>);
    QTest::newRow("not supported (EOPNOTSUPP)")
            << InstanceLock::FolderLocking(refusingFolderLock<EOPNOTSUPP>);
}

void TestInstanceLock::whereTheFolderCannotBeLockedTheFileIs()
{
    QFETCH(InstanceLock::FolderLocking, folderLocking);
    const LockFile::Waiting waiting = LockFile::Waiting::standard(InstanceLock::startUpBound);
    // The folder lock always fails here, so holding falls to the lock file alone.
    auto claimed = InstanceLock::claim(folder(), waiting, folderLocking);
    QVERIFY_CLAIMED(claimed);
    std::optional<InstanceLock> holder(std::move(*claimed));
    QVERIFY(holder->isOurs());
    holder->endStartUp();
    {
        const auto second = InstanceLock::claim(folder(), waiting, folderLocking);
        QVERIFY_CLAIMED(second);
        QVERIFY(!second->isOurs());
    }
    // Nor does a copy that can lock the folder run beside it: the file's first byte is held.
    {
        // A claim that can lock the folder still defers, because the holder's lock on the file's
        // first byte is found.
        const auto able = InstanceLock::claim(folder());
        QVERIFY_CLAIMED(able);
        QVERIFY(!able->isOurs());
    }
    holder.reset();
    const auto after = InstanceLock::claim(folder(), waiting, folderLocking);
    QVERIFY_CLAIMED(after);
    QVERIFY(after->isOurs());
}

void TestInstanceLock::anotherUsersLockOnTheFileIsSaidAtOnce_data()
{
    QTest::addColumn<StrangersLock::Hold>("hold");
    QTest::addColumn<int>("byte");
    // Byte 0 and byte 1, each with a process lock and with an open-file-description lock: four
    // rows.
    for (const int byte : {0, 1}) {
        QTest::addRow("byte %d, a lock of its process", byte)
                << StrangersLock::Hold::processByte << byte;
        QTest::addRow("byte %d, a lock of its open file", byte)
                << StrangersLock::Hold::openFileByte << byte;
    }
}

void TestInstanceLock::anotherUsersLockOnTheFileIsSaidAtOnce()
{
    QFETCH(StrangersLock::Hold, hold);
    QFETCH(int, byte);
    if (::geteuid() != 0)
        QSKIP("Only root can run a process as another user.");
    // A folder restored as others may read it, its file opened and locked by another user.
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(::chmod(QFile::encodeName(m_home->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0755) == 0);
    const QString path = InstanceLock::filePath(folder());
    // The mode passed to open is narrowed by the umask, so chmod sets 0644 exactly for the other
    // user to open the file.
    const int file
            = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(file >= 0);
    ::close(file);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    StrangersLock stranger(path, hold, byte);
    QVERIFY2(stranger.holds(), qPrintable(stranger.why()));
    const pid_t pid = stranger.pid();

    const auto claimed = InstanceLock::claim(folder());
    stranger.end();
    QVERIFY(!claimed);
    // A lock by another user on the file, not the folder, is named as a lock on its file with its
    // path.
    QCOMPARE(claimed.error(), strangerSaid(QStringLiteral("a lock on its file %1").arg(path), pid));
    const auto after = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(after);
    QVERIFY(after->isOurs());
}

void TestInstanceLock::whereNeitherFolderNorFileCanBeLockedNothingStarts_data()
{
    QTest::addColumn<InstanceLock::FolderLocking>("folderLocking");
    // A null function stands for the claim's own folder locking; the test then calls the claim
    // without it.
    QTest::newRow("the folder locks") << InstanceLock::FolderLocking(nullptr);
    QTest::newRow("the folder cannot be locked (ENOLCK)")
            << InstanceLock::FolderLocking(refusingFolderLock<ENOLCK>);
}

void TestInstanceLock::whereNeitherFolderNorFileCanBeLockedNothingStarts()
{
    QFETCH(InstanceLock::FolderLocking, folderLocking);
    // A pipe at the file's name, in a folder where it cannot be moved aside.
    QVERIFY(plant(Planted::pipe));
    // Mode 0700 before UnwritableFolder, whose destructor sets 0700 back for a user other than
    // root.
    QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0700) == 0);
    const UnwritableFolder unwritable(folder());
    if (!unwritable.isMade())
        QSKIP("This file system cannot refuse renames to this user.");
    const LockFile::Waiting waiting = LockFile::Waiting::standard(InstanceLock::startUpBound);
    const auto claimed = folderLocking ? InstanceLock::claim(folder(), waiting, folderLocking)
                                       : InstanceLock::claim(folder(), waiting);
    QVERIFY(!claimed);
    const QString path = InstanceLock::filePath(folder());
    QVERIFY2(claimed.error().startsWith(
                     QStringLiteral("Quillstem could not lock %1: what stands there is not a "
                                    "regular file of this user, and moving it aside failed (")
                             .arg(path)),
             qPrintable(claimed.error()));
    QVERIFY(claimed.error().contains(QStringLiteral("so Quillstem does not start.")));
    // The pipe stays at the name, unremoved and unmoved.
    QVERIFY(S_ISFIFO(modeOf(path)));
}

QS_REGISTER_TEST(TestInstanceLock);
#include "tst_InstanceLock.moc"

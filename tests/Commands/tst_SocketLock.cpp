/*
 * Tests QuillstemSocketLock, the lock taken on a file beside the socket path, which lockPath
 * derives from it. init gives each row a fresh temporary folder with q.sock as the socket path.
 * The tests put something at the lock path before acquiring, then check the result. Links and
 * other users' files are refused with advice to remove them. Pipes, folders and dangling links are
 * moved aside and replaced by a regular file. A descriptor holding flock makes acquire wait until
 * its bound passes or its callback says to stop. System errors are reported without removal
 * advice. Rows needing root are skipped otherwise.
 */
#include "Commands/QuillstemListeningSocket.h"
#include "Commands/QuillstemSocketLock.h"
#include "support/StrangersLock.h"
#include "support/TestMain.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What a test places at the lock path before acquiring.
enum class Beside { link, pipe, folder, danglingLink, otherUsersFile };

// lstat does not follow links, so a link reports its own type; 0 means nothing is there or lstat
// failed.
mode_t lockFileMode(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

} // namespace

// Lets the enum be used as a QTest data column.
Q_DECLARE_METATYPE(Beside)

// The lock every copy takes while it looks at the socket path and changes it: another user's
// file, or a holder that never lets go, must not keep Quillstem from starting or quitting.
class TestSocketLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every row, so a lock file or moved-aside entry from one row never reaches the
    // next; the reset deletes the previous folder.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_socket = m_folder->filePath(QStringLiteral("q.sock"));
    }
    void onlyAFileOfTheUsersIsLocked_data();
    void onlyAFileOfTheUsersIsLocked();
    void whatIsPlainlyNoLockIsMovedAside_data();
    void whatIsPlainlyNoLockIsMovedAside();
    void aHolderThatNeverLetsGoIsWaitedForWithinTheBound_data();
    void aHolderThatNeverLetsGoIsWaitedForWithinTheBound();
    void theSystemsReasonIsNoFileToRemove_data();
    void theSystemsReasonIsNoFileToRemove();
    void anotherUsersLockIsSaidAtOnce();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_socket;
};

void TestSocketLock::onlyAFileOfTheUsersIsLocked_data()
{
    QTest::addColumn<Beside>("beside");
    // A link is refused even though its target is a regular file of this user.
    QTest::newRow("a link to a file of the user's") << Beside::link;
    QTest::newRow("a file of another user, mode 0644") << Beside::otherUsersFile;
}

void TestSocketLock::onlyAFileOfTheUsersIsLocked()
{
    QFETCH(Beside, beside);
    const QString path = QuillstemSocketLock::lockPath(m_socket);
    const QString target = m_folder->filePath(QStringLiteral("target"));
    switch (beside) {
    case Beside::link:
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(target, path));
        break;
    // These kinds belong to whatIsPlainlyNoLockIsMovedAside; a row here using them fails.
    case Beside::pipe:
    case Beside::folder:
    case Beside::danglingLink:
        QFAIL("moved aside, not refused");
    case Beside::otherUsersFile:
        // Per the skip message, giving the file to another user needs root.
        if (::geteuid() != 0)
            QSKIP("Only root can give a file to another user.");
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        QVERIFY(UnprivilegedFileAccess::handOver(path));
        break;
    }
    // Recorded before acquire, to prove afterwards that nothing, including the mode, was touched.
    const mode_t before = lockFileMode(path);
    const auto lock = QuillstemSocketLock::acquire(m_socket);
    QVERIFY(!lock);
    QCOMPARE(lock.error().description(),
             QStringLiteral("Quillstem could not lock %1: it is not a regular file of this user. "
                            "Remove %1, then start Quillstem again.")
                     .arg(path));
    // tryAcquire refuses the same file.
    QVERIFY(!QuillstemSocketLock::tryAcquire(m_socket));
    // Left as it was: root may change the mode of anyone's file, and must not have.
    QCOMPARE(lockFileMode(path), before);
}

void TestSocketLock::whatIsPlainlyNoLockIsMovedAside_data()
{
    QTest::addColumn<Beside>("beside");
    QTest::newRow("a pipe") << Beside::pipe;
    QTest::newRow("a folder") << Beside::folder;
    QTest::newRow("a link to nothing") << Beside::danglingLink;
}

void TestSocketLock::whatIsPlainlyNoLockIsMovedAside()
{
    QFETCH(Beside, beside);
    const QString path = QuillstemSocketLock::lockPath(m_socket);
    const QByteArray native = QFile::encodeName(path);
    switch (beside) {
    case Beside::pipe:
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        break;
    case Beside::folder:
        QCOMPARE(::mkdir(native.constData(), 0700), 0);
        break;
    case Beside::danglingLink:
        QVERIFY(QFile::link(m_folder->filePath(QStringLiteral("nothing")), path));
        break;
    default:
        QFAIL("not a case of this test");
    }
    // S_IFMT keeps only the file-type bits, so permissions do not enter the comparison.
    const mode_t planted = lockFileMode(path) & S_IFMT;
    const auto lock = QuillstemSocketLock::acquire(m_socket);
    // The error is read only when acquire failed, and is printed as the failure text.
    QVERIFY2(lock, qPrintable(lock ? QString() : lock.error().description()));
    QVERIFY(S_ISREG(lockFileMode(path)));
    // Kept beside, as the user left it.
    const QStringList aside = QDir(m_folder->path())
                                      .entryList({QStringLiteral("q.sock.lock.unreadable-*")},
                                                 QDir::AllEntries | QDir::System);
    // Exactly one entry was moved aside, and it is still of the type planted.
    QCOMPARE(aside.size(), 1);
    QCOMPARE(lockFileMode(m_folder->filePath(aside.first())) & S_IFMT, planted);
}

void TestSocketLock::aHolderThatNeverLetsGoIsWaitedForWithinTheBound_data()
{
    QTest::addColumn<bool>("terminated");
    QTest::newRow("the bound passes") << false;
    QTest::newRow("termination is asked for") << true;
}

void TestSocketLock::aHolderThatNeverLetsGoIsWaitedForWithinTheBound()
{
    QFETCH(bool, terminated);
    const QString path = QuillstemSocketLock::lockPath(m_socket);
    // A separate open file description, so its flock conflicts with the one acquire takes even
    // within this process.
    const int held
            = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    // Closing the descriptor drops the lock, including when a check returns early.
    const auto release = qScopeGuard([held] { ::close(held); });
    QCOMPARE(::flock(held, LOCK_EX), 0);

    int asked = 0;
    // In the terminated row the bound is a minute, so the failure can only come from the callback
    // answering false; in the other row the callback keeps answering true until 40 ms pass.
    const LockFile::Waiting waiting{terminated ? std::chrono::milliseconds(1min) : 40ms,
                                    [&asked, terminated] {
                                        ++asked;
                                        return !terminated;
                                    }};
    const auto lock = QuillstemSocketLock::acquire(m_socket, waiting);
    QVERIFY(!lock);
    // The callback must have been consulted while waiting, in both rows.
    QVERIFY(asked > 0);
    QCOMPARE(lock.error().description(),
             terminated ? QStringLiteral("Quillstem could not lock %1: Quillstem was asked to "
                                         "quit while it waited.")
                                  .arg(path)
                        : QStringLiteral("Quillstem could not lock %1: another process has held "
                                         "it for more than 1 s.")
                                  .arg(path));

    // Let go, it is taken at once.
    ::flock(held, LOCK_UN);
    // With the lock released, the same waiting settings succeed.
    QVERIFY(QuillstemSocketLock::acquire(m_socket, waiting));
}

void TestSocketLock::theSystemsReasonIsNoFileToRemove_data()
{
    QTest::addColumn<bool>("descriptorsLeft");
    QTest::addColumn<QString>("reason");
    // A missing parent folder makes opening the lock file fail with the system's own text.
    QTest::newRow("a folder that is not there") << true << "No such file or directory.";
    QTest::newRow("no descriptor left") << false << "Too many open files.";
}

void TestSocketLock::theSystemsReasonIsNoFileToRemove()
{
    QFETCH(bool, descriptorsLeft);
    QFETCH(QString, reason);
    // A copy, so the descriptor row keeps the usual socket path.
    QString socket = m_socket;
    rlimit before = {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // Restores the limit even when a check returns early.
    const auto restore = qScopeGuard([&before] { ::setrlimit(RLIMIT_NOFILE, &before); });
    if (descriptorsLeft) {
        socket = m_folder->filePath(QStringLiteral("gone/q.sock"));
    } else {
        // The next descriptor would be the first past the limit.
        const int next = ::dup(STDIN_FILENO);
        QVERIFY(next >= 0);
        ::close(next);
        // Only the soft limit is lowered; the hard limit stays, so the restore can raise it again
        // without root.
        rlimit exhausted = before;
        exhausted.rlim_cur = rlim_t(next);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    }
    const auto lock = QuillstemSocketLock::acquire(socket);
    // The description is taken first, and the limit restored right after, before any check can
    // stop the test.
    const QString description = lock ? QString() : lock.error().description();
    ::setrlimit(RLIMIT_NOFILE, &before);
    QVERIFY(!lock);
    // A sentence of its own, without advice to remove a file that is not in the way.
    QCOMPARE(description,
             QStringLiteral("Quillstem could not lock %1: %2")
                     .arg(QuillstemSocketLock::lockPath(socket), reason));
}

void TestSocketLock::anotherUsersLockIsSaidAtOnce()
{
    if (::geteuid() != 0)
        QSKIP("Only root can run a process as another user.");
    // The user's own lock file in a folder others may read, held by another user's process.
    QVERIFY(::chmod(QFile::encodeName(m_folder->path()).constData(), 0755) == 0);
    const QString path = QuillstemSocketLock::lockPath(m_socket);
    const int file
            = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(file >= 0);
    ::close(file);
    // The mode passed to open is reduced by the umask, so chmod sets 0644 exactly.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    // The stranger must really hold the lock, or why() explains what went wrong.
    StrangersLock stranger(path, StrangersLock::Hold::wholeFile);
    QVERIFY2(stranger.holds(), qPrintable(stranger.why()));

    // Listening takes the lock first, so the stranger's hold makes it fail.
    const auto listening = QuillstemListeningSocket::listen(m_socket, 8);
    QVERIFY(!listening);
    QCOMPARE(listening.error().description(),
             QStringLiteral("Quillstem could not lock %1: a process of another user (pid %2, user "
                            "id 65534) holds it, which only this user's Quillstem may hold. Once "
                            "that process ends (its user or an administrator can end it with 'kill "
                            "%2'), start Quillstem again.")
                     .arg(path)
                     .arg(stranger.pid()));
    // The failed lock means no socket was ever created.
    QVERIFY(!QFileInfo::exists(m_socket));
}

// Registers the class with the shared test runner.
QS_REGISTER_TEST(TestSocketLock);
#include "tst_SocketLock.moc"

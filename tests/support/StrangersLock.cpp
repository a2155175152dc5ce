#include "StrangersLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t strangerUser = 65534;
constexpr gid_t strangerGroup = 65534;

// What the stranger tells once: the step of its set-up that failed and its errno, or no step
// when it holds the lock.
struct Answer
{
    char step[16];
    int error;
};

// Each runs in the forked child: only calls that are safe after a fork.
const char *lockFolder(const char *name, off_t)
{
    const int descriptor = ::open(name, O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return "open";
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? nullptr : "flock";
}

const char *lockFile(const char *name, off_t)
{
    const int descriptor = ::open(name, O_RDONLY);
    if (descriptor < 0)
        return "open";
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? nullptr : "flock";
}

template<int command>
const char *lockByte(const char *name, off_t byte)
{
    const int descriptor = ::open(name, O_RDONLY);
    if (descriptor < 0)
        return "open";
    struct flock range = {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return ::fcntl(descriptor, command, &range) == 0 ? nullptr : "fcntl";
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

StrangersLock::StrangersLock(const QString &folder)
{
    start(folder, QStringLiteral("."), lockFolder, 0);
}

StrangersLock::StrangersLock(const QString &file, Hold hold, off_t byte)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    switch (hold) {
    case Hold::wholeFile:
        start(folder, name, lockFile, byte);
        break;
    case Hold::processByte:
        start(folder, name, lockByte<F_SETLK>, byte);
        break;
    case Hold::openFileByte:
        start(folder, name, lockByte<F_OFD_SETLK>, byte);
        break;
    }
}

void StrangersLock::start(const QString &entered, const QString &name, Locking locking, off_t byte)
{
    if (::geteuid() != 0) {
        m_why = QStringLiteral("only root can run a process as another user");
        return;
    }
    int locked[2];
    int end[2];
    if (::pipe2(locked, O_CLOEXEC) != 0) {
        m_why = QStringLiteral("pipe: ") + errorText(errno);
        return;
    }
    if (::pipe2(end, O_CLOEXEC) != 0) {
        m_why = QStringLiteral("pipe: ") + errorText(errno);
        ::close(locked[0]);
        ::close(locked[1]);
        return;
    }
    const QByteArray folder = QFile::encodeName(entered);
    const QByteArray file = QFile::encodeName(name);
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only calls that are safe after a fork: the test's process has threads. Nothing is
        // executed, so the other ends are closed by hand, or the end would never be seen.
        ::close(locked[0]);
        ::close(end[1]);
        // The folder may lie below one that only root enters (TMPDIR a 0700 /tmp/user/0): the
        // stranger enters it while still root, and opens what it locks by a name from there.
        const char *failed = nullptr;
        if (::chdir(folder.constData()) != 0)
            failed = "chdir";
        else if (::setgroups(0, nullptr) != 0)
            failed = "setgroups";
        else if (::setgid(strangerGroup) != 0)
            failed = "setgid";
        else if (::setuid(strangerUser) != 0)
            failed = "setuid";
        else
            failed = locking(file.constData(), byte);
        Answer answer{};
        answer.error = failed ? errno : 0;
        if (failed)
            std::strncpy(answer.step, failed, sizeof answer.step - 1);
        (void)!::write(locked[1], &answer, sizeof answer);
        char ended = 0;
        (void)!::read(end[0], &ended, 1);
        ::_exit(0);
    }
    const int forked = errno;
    ::close(locked[1]);
    ::close(end[0]);
    m_end = end[1];
    Answer answer{};
    if (m_pid < 0)
        m_why = QStringLiteral("fork: ") + errorText(forked);
    else if (::read(locked[0], &answer, sizeof answer) != ssize_t(sizeof answer))
        m_why = QStringLiteral("the stranger ended before it said whether it holds the lock");
    else if (answer.step[0] != '\0')
        m_why = QStringLiteral("the stranger (user id %1) could not lock %2 in %3: %4: %5")
                        .arg(strangerUser)
                        .arg(name,
                             entered,
                             QString::fromLatin1(answer.step),
                             errorText(answer.error));
    m_holds = m_why.isEmpty();
    ::close(locked[0]);
}

StrangersLock::~StrangersLock()
{
    end();
}

void StrangersLock::end()
{
    if (m_end >= 0) {
        ::close(m_end);
        m_end = -1;
    }
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

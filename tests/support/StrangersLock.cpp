#include "StrangersLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t strangerUser = 65534;
constexpr gid_t strangerGroup = 65534;

// Each runs in the forked child: only calls that are safe after a fork.
bool lockFolder(const char *path, off_t)
{
    const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY);
    return descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

bool lockFile(const char *path, off_t)
{
    const int descriptor = ::open(path, O_RDONLY);
    return descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

template<int command>
bool lockByte(const char *path, off_t byte)
{
    const int descriptor = ::open(path, O_RDONLY);
    struct flock range = {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return descriptor >= 0 && ::fcntl(descriptor, command, &range) == 0;
}

} // namespace

StrangersLock::StrangersLock(const QString &folder)
{
    start(folder, lockFolder, 0);
}

StrangersLock::StrangersLock(const QString &file, Hold hold, off_t byte)
{
    switch (hold) {
    case Hold::wholeFile:
        start(file, lockFile, byte);
        break;
    case Hold::processByte:
        start(file, lockByte<F_SETLK>, byte);
        break;
    case Hold::openFileByte:
        start(file, lockByte<F_OFD_SETLK>, byte);
        break;
    }
}

void StrangersLock::start(const QString &path, Locking locking, off_t byte)
{
    if (::geteuid() != 0)
        return;
    int locked[2];
    int end[2];
    if (::pipe2(locked, O_CLOEXEC) != 0)
        return;
    if (::pipe2(end, O_CLOEXEC) != 0) {
        ::close(locked[0]);
        ::close(locked[1]);
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only calls that are safe after a fork: the test's process has threads. Nothing is
        // executed, so the other ends are closed by hand, or the end would never be seen.
        ::close(locked[0]);
        ::close(end[1]);
        char answer = 0;
        if (::setgid(strangerGroup) == 0 && ::setuid(strangerUser) == 0
            && locking(native.constData(), byte))
            answer = 1;
        (void)!::write(locked[1], &answer, 1);
        (void)!::read(end[0], &answer, 1);
        ::_exit(0);
    }
    ::close(locked[1]);
    ::close(end[0]);
    m_end = end[1];
    char answer = 0;
    m_holds = m_pid > 0 && ::read(locked[0], &answer, 1) == 1 && answer == 1;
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

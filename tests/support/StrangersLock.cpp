#include "StrangersLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t strangerUser = 65534;
constexpr gid_t strangerGroup = 65534;

} // namespace

StrangersLock::StrangersLock(const QString &folder)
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
    const QByteArray path = QFile::encodeName(folder);
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only calls that are safe after a fork: the test's process has threads. Nothing is
        // executed, so the other ends are closed by hand, or the end would never be seen.
        ::close(locked[0]);
        ::close(end[1]);
        char byte = 0;
        const int descriptor = (::setgid(strangerGroup) == 0 && ::setuid(strangerUser) == 0)
                ? ::open(path.constData(), O_RDONLY | O_DIRECTORY)
                : -1;
        if (descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            byte = 1;
        (void)!::write(locked[1], &byte, 1);
        (void)!::read(end[0], &byte, 1);
        ::_exit(0);
    }
    ::close(locked[1]);
    ::close(end[0]);
    m_end = end[1];
    char byte = 0;
    m_holds = m_pid > 0 && ::read(locked[0], &byte, 1) == 1 && byte == 1;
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

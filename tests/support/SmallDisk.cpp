/*
 * Mounts a size-limited tmpfs over a temporary folder so tests can fill it and observe real
 * out-of-space errors, and unmounts it on destruction. The constructor mounts, fill() consumes
 * every free byte with one filler file, and release() deletes that file again; failures are
 * recorded as text in m_error.
 */
#include "SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString fillerName = QStringLiteral(".filler");

// Reads errno when called, so it must follow the failing call directly.
QString systemError(const QString &step)
{
    return step + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SmallDisk::SmallDisk(qint64 byteCount)
{
    if (!m_folder.isValid()) {
        m_error = m_folder.errorString();
        return;
    }
    // With the default byte count of 256 * 1024, the options read "size=262144,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(byteCount) + ",mode=0755";
    if (::mount("tmpfs",
                QFile::encodeName(path()).constData(),
                "tmpfs",
                MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_error = systemError(QStringLiteral("cannot mount a small tmpfs"));
        return;
    }
    // Set only on success, so the destructor never unmounts a tmpfs that was not mounted.
    m_isMounted = true;
}

// The body runs before m_folder is destroyed, so the tmpfs is detached before the temporary folder
// is removed.
SmallDisk::~SmallDisk()
{
    // Detached, so a file a test left open cannot keep the folder from being removed.
    if (m_isMounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    const int descriptor = ::open(QFile::encodeName(filePath(fillerName)).constData(),
                                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                                  0600);
    if (descriptor < 0) {
        m_error = systemError(QStringLiteral("cannot create the filler"));
        return false;
    }
    const QByteArray block(4096, 'x');
    qint64 step = block.size();
    bool full = false;
    // Smaller and smaller pieces once a block no longer fits, down to the last byte.
    while (!full) {
        // O_APPEND puts every write at the end, and a short or complete write counts as progress.
        // The step halves on each ENOSPC (4096, 2048, ..., 1), and only an ENOSPC at one byte ends
        // the loop as full.
        const ssize_t written = ::write(descriptor, block.constData(), size_t(step));
        if (written >= 0)
            continue;
        if (errno != ENOSPC) {
            m_error = systemError(QStringLiteral("cannot fill the disk"));
            break;
        }
        if (step == 1)
            full = true;
        else
            step /= 2;
    }
    ::close(descriptor);
    return full;
}

void SmallDisk::release()
{
    // A failed removal, such as when fill() never ran, is ignored.
    QFile::remove(filePath(fillerName));
}

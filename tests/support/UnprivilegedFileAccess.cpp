/*
 * When the process runs as root, handOver gives a tree to an unprivileged user and group, and an
 * UnprivilegedFileAccess object switches this thread's file-system identity to them for as long as
 * it lives. Destruction, or a failed folder check, switches it back to root. Not running as root,
 * both do nothing and report success. The folder constructor runs the default one first, then
 * stats the folder under the switched identity.
 */
#include "UnprivilegedFileAccess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

bool giveAway(const QString &path)
{
    // lchown changes the entry itself, so a symbolic link gets the new owner, not its target.
    return ::lchown(QFile::encodeName(path).constData(), nobody, nogroup) == 0;
}

// The first folder on the way to `path` that this thread cannot pass through, empty when none.
QString closedFolderOnTheWay(const QString &path)
{
    // Each prefix from "/" is stated in turn; an EACCES answers the last prefix that passed. With
    // /tmp/user/0 closed to others, /tmp/user/0/x gives /tmp/user/0. Any other error answers
    // empty.
    const QStringList names
            = QDir::cleanPath(QDir(path).absolutePath()).split(u'/', Qt::SkipEmptyParts);
    QString passed = QStringLiteral("/");
    for (const QString &name : names) {
        const QString next = QDir(passed).filePath(name);
        const QByteArray native = QFile::encodeName(next);
        struct stat status = {};
        if (::stat(native.constData(), &status) != 0)
            return errno == EACCES ? passed : QString();
        passed = next;
    }
    return {};
}

} // namespace

bool UnprivilegedFileAccess::handOver(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    if (!giveAway(path))
        return false;
    // The root entry was given first; entries below it follow, hidden ones too. The first failure
    // returns false and leaves earlier entries changed.
    QDirIterator items(path,
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (items.hasNext()) {
        if (!giveAway(items.next()))
            return false;
    }
    return true;
}

UnprivilegedFileAccess::UnprivilegedFileAccess()
{
    if (::geteuid() != 0) {
        m_isActive = true;
        return;
    }
    // setfsuid answers the previous value whatever happens: ask again to learn the outcome.
    ::setfsgid(nogroup);
    ::setfsuid(nobody);
    // Set before the check so that switchBack restores root even when the switch failed.
    m_switched = true;
    // Passing -1 changes nothing and returns the current value.
    m_isActive = int(::setfsuid(uid_t(-1))) == int(nobody)
            && int(::setfsgid(gid_t(-1))) == int(nogroup);
    if (!m_isActive)
        m_error = QStringLiteral(
                "running as root, and this process cannot act as an ordinary user");
}

UnprivilegedFileAccess::UnprivilegedFileAccess(const QString &folder)
    : UnprivilegedFileAccess()
{
    if (!m_isActive || !m_switched)
        return;
    struct stat status = {};
    // This stat runs as that user, so success means that user reaches the folder.
    if (::stat(QFile::encodeName(folder).constData(), &status) == 0)
        return;
    // Saved before later calls can overwrite errno.
    const int error = errno;
    m_error = QStringLiteral("an ordinary user cannot reach %1: %2")
                      .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
    if (const QString closed = closedFolderOnTheWay(folder); !closed.isEmpty())
        m_error += QStringLiteral(" (%1 is closed to others)").arg(closed);
    m_isActive = false;
    // Returns to root at once, so an inactive object does not leave this thread acting as that
    // user.
    switchBack();
}

UnprivilegedFileAccess::~UnprivilegedFileAccess()
{
    switchBack();
}

void UnprivilegedFileAccess::switchBack()
{
    if (!m_switched)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
    // Cleared so that the destructor does not switch back a second time.
    m_switched = false;
}

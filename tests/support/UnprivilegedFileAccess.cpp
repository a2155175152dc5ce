#include "UnprivilegedFileAccess.h"

#include <QDirIterator>
#include <QFile>

#include <sys/fsuid.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

bool giveAway(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), nobody, nogroup) == 0;
}

} // namespace

bool UnprivilegedFileAccess::handOver(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    if (!giveAway(path))
        return false;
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
    m_switched = true;
    m_isActive = int(::setfsuid(uid_t(-1))) == int(nobody)
            && int(::setfsgid(gid_t(-1))) == int(nogroup);
    if (!m_isActive)
        m_error = QStringLiteral(
                "running as root, and this process cannot act as an ordinary user");
}

UnprivilegedFileAccess::~UnprivilegedFileAccess()
{
    if (!m_switched)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
}

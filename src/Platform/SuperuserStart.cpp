/*
 * Decides whether a process running as root must refuse to start. For each given place, it walks
 * up to the nearest path that exists and refuses when that entry's owner is not root.
 */
#include "SuperuserStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString userName(uid_t user)
{
    if (const passwd *entry = ::getpwuid(user))
        return QString::fromLocal8Bit(entry->pw_name);
    // Falls back to the numeric id when the password database has no entry.
    return u"user %1"_s.arg(user);
}

} // namespace

namespace SuperuserStart {

std::optional<QString> refusal(const QStringList &places)
{
    // Any effective user other than root gets no refusal.
    if (::geteuid() != 0)
        return std::nullopt;
    for (const QString &place : places) {
        if (place.isEmpty())
            continue;
        QString cursor = QDir::cleanPath(QDir(place).absolutePath());
        struct stat status = {};
        // Climbs parent by parent until one exists: a missing /home/u/.config/app is judged by
        // /home/u. lstat judges a link itself, not its target.
        while (::lstat(QFile::encodeName(cursor).constData(), &status) != 0) {
            const QString parent = QFileInfo(cursor).path();
            if (parent == cursor)
                break;
            cursor = parent;
        }
        if (status.st_uid != 0) {
            const QString owner = userName(status.st_uid);
            return u"Quillstem will not start as root on %1, which belongs to %2: what it made "
                   "there could no longer be changed by %2. Start Quillstem as %2, without "
                   "sudo."_s.arg(cursor, owner);
        }
    }
    return std::nullopt;
}

} // namespace SuperuserStart

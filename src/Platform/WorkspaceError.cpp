/*
 * Turns a WorkspaceError into the text shown to the user, naming the application by its bundle
 * path's last component; invalidBundle and launchFailed share one sentence that appends the stored
 * reason.
 */
#include "WorkspaceError.h"

namespace {

QString bundleName(const QString &path)
{
    QString trimmed = path;
    // Trailing slashes are dropped first, so "/Applications/Foo.app/" gives "Foo.app"; a path with
    // no slash comes back whole.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString WorkspaceError::description() const
{
    switch (kind) {
    case Kind::executableNotLoadable:
        return QStringLiteral("The application’s executable couldn’t be loaded.");
    case Kind::applicationNotFound:
        return QStringLiteral("The application “%1” can’t be opened because it can’t be found.")
                .arg(bundleName(applicationPath));
    case Kind::invalidBundle:
        return QStringLiteral("The application “%1” can’t be opened: %2")
                .arg(bundleName(applicationPath), reason);
    case Kind::launchFailed:
        return QStringLiteral("The application “%1” can’t be opened: %2")
                .arg(bundleName(applicationPath), reason);
    }
    return {};
}

/*
 * Normalises paths as text: the path is split on "/", empty and "." parts are dropped, and ".." is
 * resolved against the parts kept so far. A URL is normalised only when it names a local file.
 */
#include "StandardizedPath.h"

#include <QStringList>

namespace StandardizedPath {

QString of(const QString &path)
{
    if (path.isEmpty())
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList kept;
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &component : components) {
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            // ".." cancels the previous kept part unless that part is itself "..", so leading ".."
            // in a relative path survive: "../../a/.." gives "../..".
            if (!kept.isEmpty() && kept.constLast() != QLatin1String("..")) {
                kept.removeLast();
                continue;
            }
            // The parent of the root is the root itself.
            if (absolute)
                continue;
        }
        kept.append(component);
    }
    const QString joined = kept.join(QLatin1Char('/'));
    if (absolute)
        return QLatin1Char('/') + joined;
    // A relative path that cancels out entirely, like "a/..", becomes "." rather than empty text.
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

QUrl of(const QUrl &url)
{
    if (!url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(of(url.toLocalFile()));
}

} // namespace StandardizedPath

/*
 * Turns a container's path into its parent folder's URL by cutting the last path component.
 */
#include "ProjectContainerFolder.h"

QUrl projectContainerFolderURL(const ProjectContainer &container)
{
    QString path = container.path;
    // The size check keeps a lone "/" from being chopped to nothing.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QUrl::fromLocalFile(QStringLiteral("."));
    return QUrl::fromLocalFile(slash == 0 ? QStringLiteral("/") : path.first(slash));
}

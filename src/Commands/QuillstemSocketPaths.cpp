/*
 * Resolves the command socket path from QUILLSTEM_SOCKET_PATH, falling back to the application
 * folder's default, and gives the launcher's fixed install path.
 */
#include "QuillstemSocketPaths.h"

#include "Platform/AppPaths.h"

#include <QDir>

namespace QuillstemSocketPaths {

QString socketPath(const AppPaths &paths, const QProcessEnvironment &environment)
{
    const QString fromEnvironment = environment.value(QStringLiteral("QUILLSTEM_SOCKET_PATH"));
    if (!fromEnvironment.isEmpty())
        return QDir::current().absoluteFilePath(fromEnvironment);
    return paths.defaultSocketPath();
}

QString commandLineToolInstallationPath()
{
    static const QString path = QStringLiteral("/usr/local/bin/quillstem");
    return path;
}

} // namespace QuillstemSocketPaths

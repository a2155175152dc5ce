/*
 * Resolves every stored file against one application folder, joining with a single slash.
 */
#include "AppPaths.h"

#include <QDir>
#include <QStandardPaths>

AppPaths AppPaths::standard()
{
    return AppPaths(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                    + QStringLiteral("/Quillstem"));
}

// Cleaning removes a trailing slash, so "/tmp/q/" becomes "/tmp/q" and filePath adds no double
// slash.
AppPaths::AppPaths(QString applicationFolder)
    : m_folder(QDir::cleanPath(std::move(applicationFolder)))
{ }

QString AppPaths::filePath(const QString &relativePath) const
{
    return m_folder + QLatin1Char('/') + relativePath;
}

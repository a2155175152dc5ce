/*
 * Maps absolute system paths into and out of a configurable root; the root "/" leaves every path
 * as given.
 */
#include "SystemPaths.h"

#include "SoftAssert.h"

#include <QDir>

SystemPaths SystemPaths::fromEnvironment()
{
    const QString root = qEnvironmentVariable("QUILLSTEM_SYSTEM_ROOT");
    // An unset or empty variable means the default root.
    if (root.isEmpty())
        return SystemPaths();
    return SystemPaths(root);
}

SystemPaths::SystemPaths(QString root)
    : m_root(root.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(QDir(root).absolutePath()))
{ }

QString SystemPaths::path(const QString &absoluteSystemPath) const
{
    QS_SOFT_ASSERT(absoluteSystemPath.startsWith(QLatin1Char('/')));
    if (isDefaultRoot())
        return absoluteSystemPath;
    // cleanPath merges the doubled slash: root /tmp/sys with /usr/bin gives /tmp/sys/usr/bin.
    return QDir::cleanPath(m_root + QLatin1Char('/') + absoluteSystemPath);
}

QString SystemPaths::systemPath(const QString &pathUnderRoot) const
{
    if (isDefaultRoot())
        return pathUnderRoot;
    const QString cleaned = QDir::cleanPath(pathUnderRoot);
    if (cleaned == m_root)
        return QStringLiteral("/");
    // The added slash keeps /tmp/sys2/x from matching root /tmp/sys; mid keeps the leading slash,
    // so /tmp/sys/x gives /x.
    if (cleaned.startsWith(m_root + QLatin1Char('/')))
        return cleaned.mid(m_root.size());
    return pathUnderRoot;
}

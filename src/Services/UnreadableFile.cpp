#include "UnreadableFile.h"

#include <QFile>
#include <QFileInfo>

void UnreadableFile::remember(const QString &path)
{
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        m_path = path;
}

std::expected<void, PrivateFiles::WriteError> UnreadableFile::keepAside(const QDateTime &now)
{
    if (m_path.isEmpty())
        return {};
    if (!QFileInfo(m_path).isSymLink() && !QFileInfo::exists(m_path)) {
        // Someone moved it already; there is nothing left to lose.
        m_path.clear();
        return {};
    }
    const QString stem = m_path + QStringLiteral(".unreadable-")
            + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = stem;
    for (int attempt = 2; QFileInfo(target).isSymLink() || QFileInfo::exists(target); ++attempt)
        target = stem + QLatin1Char('-') + QString::number(attempt);
    QFile file(m_path);
    if (!file.rename(target)) {
        return std::unexpected(PrivateFiles::WriteError{
                m_path,
                QStringLiteral("the unreadable file could not be kept aside as %1 (%2)")
                        .arg(target, file.errorString())});
    }
    m_keptPath = target;
    m_path.clear();
    return {};
}

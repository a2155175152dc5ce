/*
 * Tracks one unreadable store file from load until it has been moved aside, and keeps its new
 * location so it can be reported.
 */
#include "UnreadableFile.h"

#include "Platform/OwnFiles.h"

void UnreadableFile::remember(const QString &path)
{
    if (OwnFiles::exists(path))
        m_path = path;
}

std::expected<void, PrivateFiles::WriteError> UnreadableFile::keepAside(const QDateTime &now)
{
    if (m_path.isEmpty())
        return {};
    if (!OwnFiles::exists(m_path)) {
        // Someone moved it already; there is nothing left to lose.
        m_path.clear();
        return {};
    }
    auto target = OwnFiles::moveAside(m_path, now);
    // On failure m_path stays set, so isPending stays true and the next write attempt tries again.
    if (!target) {
        return std::unexpected(PrivateFiles::WriteError{
                m_path,
                QStringLiteral("the unreadable file could not be kept aside (%1)")
                        .arg(target.error())});
    }
    m_keptPath = *target;
    m_path.clear();
    return {};
}

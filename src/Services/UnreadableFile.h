#pragma once

#include "Platform/PrivateFiles.h"

#include <QDateTime>
#include <QString>

#include <expected>

// A store's file that exists but cannot be read or decoded. The store starts empty, as if there
// were no file, but the file is never silently lost: before the first write over it, it is moved
// aside next to itself as "<name>.unreadable-<UTC timestamp>", once.
class UnreadableFile
{
public:
    // At load: remembers the file when it exists.
    void remember(const QString &path);
    bool isPending() const { return !m_path.isEmpty(); }
    // Where the last one was kept; empty while none was.
    QString keptPath() const { return m_keptPath; }

    // Moves the remembered file aside, if it is still there. Nothing to do answers success. On
    // failure the file stays remembered and in place, and the caller must not write over it.
    [[nodiscard]] std::expected<void, PrivateFiles::WriteError> keepAside(const QDateTime &now);

private:
    QString m_path;
    QString m_keptPath;
};

#pragma once

#include <QString>

// Root reads and changes any file whatever its mode, and CI runs as root. A test that needs a
// folder the user cannot read or change lays it out, hands it to an ordinary user, and runs the
// code under test while this object lives: file access on this thread then goes as that user
// ("nobody", through setfsuid), with the same answers an ordinary user gets. Not running as
// root, nothing needs handing over and nothing changes: modes already bind.
class UnprivilegedFileAccess
{
public:
    // Gives the tree at the path, links not followed, to that user when running as root.
    [[nodiscard]] static bool handOver(const QString &path);

    UnprivilegedFileAccess();
    ~UnprivilegedFileAccess();

    UnprivilegedFileAccess(const UnprivilegedFileAccess &) = delete;
    UnprivilegedFileAccess &operator=(const UnprivilegedFileAccess &) = delete;

    // False when this process could not act as that user (QSKIP with error()).
    bool isActive() const { return m_isActive; }
    QString error() const { return m_error; }

private:
    bool m_isActive = false;
    bool m_switched = false;
    QString m_error;
};

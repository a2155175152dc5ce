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
    // The code under test works in `folder`, by its full path. Where that user cannot reach it
    // (TMPDIR below a folder only root enters, as pam_tmpdir gives root a 0700 /tmp/user/0), a
    // row would test only that, so this stays inactive and says so.
    explicit UnprivilegedFileAccess(const QString &folder);
    ~UnprivilegedFileAccess();

    UnprivilegedFileAccess(const UnprivilegedFileAccess &) = delete;
    UnprivilegedFileAccess &operator=(const UnprivilegedFileAccess &) = delete;

    // False when this process could not act as that user, or that user cannot reach the folder
    // (QSKIP with error()).
    bool isActive() const { return m_isActive; }
    QString error() const { return m_error; }

private:
    void switchBack();

    bool m_isActive = false;
    bool m_switched = false;
    QString m_error;
};

#pragma once

#include <QString>
#include <QTemporaryDir>

// A file system of its own, a few hundred kilobytes of tmpfs mounted on a temporary folder, so
// a test can fill it and see what the system really answers when the disk is full. Mounting
// needs root (CI runs as root); elsewhere isValid() is false and error() says why, for QSKIP.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 byteCount = 256 * 1024);
    ~SmallDisk();

    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_isMounted; }
    QString error() const { return m_error; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Takes every free byte with a filler file; false (with error()) when that went otherwise.
    bool fill();
    // Gives back what fill() took.
    void release();

private:
    QTemporaryDir m_folder;
    bool m_isMounted = false;
    QString m_error;
};

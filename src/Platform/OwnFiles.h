#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <expected>
#include <memory>

class QFile;

// Reading the files Quillstem keeps for itself. Each is read only when it is a regular file
// (through a link, if the user keeps one) and no larger than its caller's bound: a pipe in its
// place would stall start-up, a link to a device would be read for ever.
namespace OwnFiles {

struct ReadError
{
    enum class Kind {
        // Nothing there: the caller starts empty.
        missing,
        // A pipe, socket, device or folder, or a link to one.
        notRegular,
        // A regular file beyond the caller's bound.
        tooLarge,
        // The system refused to open or read it.
        unreadable,
    };
    Kind kind = Kind::missing;
    QString path;
    QString reason;
    QString description() const;
    bool operator==(const ReadError &) const = default;
};

// The whole file, when it is a regular file of at most `maximumSize` bytes. Never blocks on a
// pipe, whatever stands at `path` or changes while it is read.
[[nodiscard]] std::expected<QByteArray, ReadError> read(const QString &path, qint64 maximumSize);

// A file open for reading, and its size as it was opened.
struct OpenFile
{
    std::shared_ptr<QFile> file;
    qint64 size = 0;
};
// The file opened on the terms read() reads it on, for a reader that takes its bytes a piece at
// a time.
[[nodiscard]] std::expected<OpenFile, ReadError> open(const QString &path, qint64 maximumSize);

// What read() would answer, without reading: for a reader of its own (QSettings) that must not be
// handed a pipe or a device. Checks the entry as it is now.
[[nodiscard]] std::expected<void, ReadError> check(const QString &path, qint64 maximumSize);

// Whether anything stands at `path` (a link that leads nowhere included), looked at where
// moveAside() reaches it: through the folder this copy holds.
[[nodiscard]] bool exists(const QString &path);

// Moves whatever stands at `path` (a file, link, pipe or folder) aside next to itself as
// "<name>.unreadable-<UTC timestamp>", and answers where it went. Reached through the folder this
// copy holds, the name it picks included: nothing earlier kept aside is replaced.
[[nodiscard]] std::expected<QString, QString> moveAside(const QString &path, const QDateTime &now);

} // namespace OwnFiles

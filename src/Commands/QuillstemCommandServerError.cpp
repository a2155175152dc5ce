/*
 * Builds the four kinds of start failure and turns each into the sentence the application logs.
 * Each factory fills only the fields its kind reads, leaving the others empty, and description
 * reads back just those fields, so two errors of one kind compare equal only when those fields
 * match too.
 */
#include "QuillstemCommandServerError.h"

QuillstemCommandServerError QuillstemCommandServerError::alreadyRunning(const QString &path)
{
    return {Kind::alreadyRunning, path, {}, {}};
}

QuillstemCommandServerError QuillstemCommandServerError::socket(const QuillstemSocketError &error)
{
    return {Kind::socket, {}, error, {}};
}

QuillstemCommandServerError QuillstemCommandServerError::fileSystem(const QString &path,
                                                                    const QString &reason)
{
    return {Kind::fileSystem, path, {}, reason};
}

QuillstemCommandServerError QuillstemCommandServerError::notASocket(const QString &path)
{
    return {Kind::notASocket, path, {}, {}};
}

QString QuillstemCommandServerError::description() const
{
    switch (kind) {
    case Kind::alreadyRunning:
        return QStringLiteral("Another Quillstem command server is already listening at %1.")
                .arg(path);
    case Kind::socket:
        // A socket failure has no wording of its own here; it takes the socket error's
        // description.
        return socketError.description();
    case Kind::fileSystem:
        return reason;
    case Kind::notASocket:
        return QStringLiteral(
                       "The Quillstem socket path is taken by a file that is not a socket: %1")
                .arg(path);
    }
    // Reached only when kind holds a value outside the four enumerators, and then the description
    // is empty.
    return {};
}

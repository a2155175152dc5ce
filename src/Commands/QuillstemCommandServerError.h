#pragma once

#include "Commands/QuillstemSocketError.h"

#include <QString>

// Why the command server could not start. The application logs the description and runs on
// without a command channel.
struct QuillstemCommandServerError
{
    enum class Kind {
        alreadyRunning, // path: another server answers at the socket path; its file is untouched
        socket, // socketError: a socket step failed (path too long, bind, listen, ...)
        fileSystem, // path, reason: the folder could not be made or a stale socket removed
        notASocket, // path: something other than a socket sits at the path; it is left alone
    };

    Kind kind = Kind::socket;
    QString path;
    QuillstemSocketError socketError;
    QString reason;

    static QuillstemCommandServerError alreadyRunning(const QString &path);
    static QuillstemCommandServerError socket(const QuillstemSocketError &error);
    static QuillstemCommandServerError fileSystem(const QString &path, const QString &reason);
    static QuillstemCommandServerError notASocket(const QString &path);

    QString description() const;
    bool operator==(const QuillstemCommandServerError &) const = default;
};

#pragma once

#include <QString>

// What can go wrong on the command socket. The descriptions are the texts clients and the log
// show; the first two deliberately end without a full stop.
struct QuillstemSocketError
{
    enum class Kind {
        pathTooLong, // path: the socket path, longer than the address can hold
        systemCall, // step ("creation", "bind", "permissions", "listen", "read", "write"),
                    // errorNumber
        requestTooLarge, // a message over its allowed size
        emptyResponse, // a client met the end of the stream before any response byte
    };

    Kind kind = Kind::systemCall;
    QString path;
    QString step;
    int errorNumber = 0;

    static QuillstemSocketError pathTooLong(const QString &path);
    static QuillstemSocketError systemCall(const QString &step, int errorNumber);
    static QuillstemSocketError requestTooLarge();
    static QuillstemSocketError emptyResponse();

    QString description() const;
    bool operator==(const QuillstemSocketError &) const = default;
};

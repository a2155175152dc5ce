#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// One request per connection over the same-user socket: connect, write the line, read the answer
// line. Blocking, as a command-line tool may be.
class CliConnection
{
public:
    struct Error
    {
        enum class Kind {
            unreachable, // nothing listens on the socket
            broken, // it answered nothing, or the connection failed midway
        };
        Kind kind;
        QString message;
    };

    explicit CliConnection(QString socketPath);

    QString socketPath() const { return m_socketPath; }
    // The answer line without its line feed, exactly as it arrived.
    [[nodiscard]] std::expected<QByteArray, Error> send(const QByteArray &requestLine) const;

private:
    QString m_socketPath;
};

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <expected>
#include <functional>

#include <sys/types.h>

// One request per connection over the same-user socket: connect, check who listens, write the
// line, read the answer line. Blocking, as a command-line tool may be, but never for longer than
// the deadline it is given: a server that accepts and never answers, or a stopped application
// whose queue of waiting connections is full, ends the call instead of holding it.
class CliConnection
{
public:
    struct Error
    {
        enum class Kind {
            unreachable, // nothing listens on the socket
            broken, // it answered nothing, or the connection failed midway
            timedOut, // something listens but did not answer before the deadline
            stranger, // the server runs as another user; nothing was sent
            unreadable, // the answer is longer than any answer Quillstem gives
        };
        Kind kind;
        QString message;
    };

    // The longest answer Quillstem gives is a whole retained log: 20 million characters at most
    // (the log store's cap), each at most six bytes once written in JSON (a control character
    // becomes "\u001B"), and the envelope around it.
    static constexpr qsizetype maximumAnswerSize
            = qsizetype(20'000'000) * 6 + qsizetype(1024) * 1024;

    // `expectedUser` is the only user whose server is trusted: this process's effective user,
    // unless a test names another.
    explicit CliConnection(QString socketPath, uid_t expectedUser);

    // The bytes of an answer line, handed on as they arrive, without the line feed.
    using Receiver = std::function<void(QByteArrayView)>;

    QString socketPath() const { return m_socketPath; }
    // The answer line without its line feed, exactly as it arrived. With a receiver, the line
    // is handed to it piece by piece instead and not held: what comes back is then empty.
    [[nodiscard]] std::expected<QByteArray, Error> send(const QByteArray &requestLine,
                                                        std::chrono::milliseconds limit,
                                                        const Receiver &receiver = {}) const;

private:
    QString m_socketPath;
    uid_t m_expectedUser;
};

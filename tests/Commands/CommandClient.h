#pragma once

#include "Commands/QuillstemCommandResponse.h"
#include "support/CoroutineTest.h"
#include "support/TestBounds.h"

#include <QLocalSocket>

#include <chrono>
#include <memory>
#include <optional>

// A client of the command socket for tests. It runs on the test's event loop, so the server's
// handler (queued to the main thread) gets to run while the client waits for its answer.
class CommandClient
{
public:
    explicit CommandClient(const QString &path)
        : m_socket(std::make_unique<QLocalSocket>())
    {
        QObject::connect(m_socket.get(), &QLocalSocket::readyRead, [this] {
            m_received += m_socket->readAll();
        });
        m_socket->connectToServer(path);
        m_socket->waitForConnected(QuillstemTest::hangBoundMs(5000));
    }

    bool isConnected() const { return m_socket->state() == QLocalSocket::ConnectedState; }

    void send(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }

    // Everything the server wrote, once it has closed the connection; nullopt if it never did.
    std::optional<QByteArray> waitForClose(std::chrono::milliseconds timeout
                                           = std::chrono::seconds(10))
    {
        const bool closed = QuillstemTest::waitUntil(
                [this] { return m_socket->state() == QLocalSocket::UnconnectedState; }, timeout);
        m_received += m_socket->readAll();
        if (!closed)
            return std::nullopt;
        return m_received;
    }

    // The same for a long answer, however slowly a loaded machine makes and sends it: nullopt
    // only once nothing more has arrived for `stall`, which is how a hang looks.
    std::optional<QByteArray> waitForCloseWhileReceiving(std::chrono::milliseconds stall
                                                         = std::chrono::seconds(10))
    {
        const bool closed = QuillstemTest::waitWhileProgressing(
                [this] { return m_socket->state() == QLocalSocket::UnconnectedState; },
                [this] { return m_received.size(); },
                stall);
        m_received += m_socket->readAll();
        if (!closed)
            return std::nullopt;
        return m_received;
    }

    QByteArray receivedSoFar() const { return m_received; }

private:
    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_received;
};

// One connection: send the bytes, wait for the server to answer and close.
inline std::optional<QByteArray> exchange(const QString &path, const QByteArray &bytes)
{
    CommandClient client(path);
    if (!client.isConnected())
        return std::nullopt;
    client.send(bytes);
    return client.waitForClose();
}

// The one response line of an answer: JSON ended by a single line feed.
inline std::optional<QuillstemCommandResponse> responseOf(const std::optional<QByteArray> &received)
{
    if (!received || !received->endsWith('\n') || received->count('\n') != 1)
        return std::nullopt;
    const auto object = Json::parseObject(received->chopped(1));
    if (!object)
        return std::nullopt;
    const auto response = QuillstemCommandResponse::fromJson(*object);
    if (!response)
        return std::nullopt;
    return *response;
}

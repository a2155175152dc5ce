#pragma once

#include "Commands/QuillstemSocket.h"
#include "support/CoroutineTest.h"
#include "support/SocketClient.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <expected>
#include <memory>
#include <thread>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// A client of the command socket at the level of system calls, for what a well-behaved client
// never does: connect and stay silent, stop reading, see a refusal. It never blocks, so the
// server, on the test's own event loop, goes on meanwhile.
class RawClient
{
public:
    RawClient() = default;
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;
    ~RawClient() { close(); }

    // Connects, waiting (with the event loop running) while the server's queue is full.
    bool connectTo(const QString &path)
    {
        const auto address = QuillstemSocket::makeSocketAddress(path);
        m_descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (!address || m_descriptor < 0)
            return false;
        connectedAt = std::chrono::steady_clock::now();
        return QuillstemTest::waitUntil([&] {
            return ::connect(m_descriptor,
                             reinterpret_cast<const sockaddr *>(&address->address),
                             address->length)
                    == 0;
        });
    }

    bool send(const QByteArray &bytes)
    {
        return ::send(m_descriptor, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL)
                == bytes.size();
    }

    // Ends the client's stream, as a client that wrote its request without a line feed does.
    bool endSending() { return ::shutdown(m_descriptor, SHUT_WR) == 0; }
    // Neither sends nor reads any more, the descriptor still open.
    bool shutdownBoth() { return ::shutdown(m_descriptor, SHUT_RDWR) == 0; }

    // True once the server has closed its end (or shut it down), read or not.
    bool serverHasClosed() const
    {
        pollfd descriptor{m_descriptor, POLLRDHUP, 0};
        return ::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & (POLLRDHUP | POLLHUP)) != 0;
    }

    // True once the server has closed the connection altogether, not only ended its stream.
    bool serverHasGone() const
    {
        pollfd descriptor{m_descriptor, 0, 0};
        return ::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & POLLHUP) != 0;
    }

    // True once the server has read every byte this client sent.
    bool serverHasReadAll() const
    {
        int unread = 0;
        return ::ioctl(m_descriptor, SIOCOUTQ, &unread) == 0 && unread == 0;
    }

    bool hasBytes() const
    {
        char byte;
        return ::recv(m_descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
    }

    // Everything readable now; errorNumber is set when the read failed (a reset, say).
    QByteArray readAvailable()
    {
        QByteArray bytes;
        char buffer[16384];
        for (;;) {
            const ssize_t received = ::recv(m_descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            if (received > 0) {
                bytes.append(buffer, received);
                continue;
            }
            if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                errorNumber = errno;
            return bytes;
        }
    }

    void close()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

    std::chrono::steady_clock::time_point connectedAt;
    int errorNumber = 0;

private:
    int m_descriptor = -1;
};

// A client as the command-line tool is one, on a thread of its own: it connects, writes all its
// bytes however long that takes, then reads to the end of the stream. The outcome says whether
// any step failed, with the failure's text.
class ThreadedClient
{
public:
    struct Outcome
    {
        std::atomic<bool> finished = false;
        QByteArray reply;
        QString error;
    };

    // afterAnswer is written once the answer has begun to arrive, before it is read.
    ThreadedClient(const QString &path, QByteArray bytes, QByteArray afterAnswer = {})
        : m_outcome(std::make_shared<Outcome>())
    {
        m_thread = std::thread([path,
                                bytes = std::move(bytes),
                                afterAnswer = std::move(afterAnswer),
                                outcome = m_outcome] {
            const int descriptor = SocketClient::connectTo(path);
            if (descriptor < 0) {
                outcome->error = QStringLiteral("connect failed");
            } else if (const auto sent = QuillstemSocket::sendAll(bytes, descriptor); !sent) {
                outcome->error = sent.error().description();
            } else if (const auto late = sendOnceAnswered(afterAnswer, descriptor); !late) {
                outcome->error = late.error().description();
            } else if (const auto read = QuillstemSocket::readMessage(descriptor, 1 << 24, false);
                       !read) {
                outcome->error = read.error().description();
            } else {
                outcome->reply = *read;
            }
            if (descriptor >= 0)
                ::close(descriptor);
            outcome->finished = true;
        });
    }
    ~ThreadedClient() { m_thread.join(); }

    // Waits with the event loop running; false when the client did not finish in time.
    bool waitForFinished()
    {
        return QuillstemTest::waitUntil([this] { return m_outcome->finished.load(); });
    }
    const Outcome &outcome() const { return *m_outcome; }

private:
    static std::expected<void, QuillstemSocketError> sendOnceAnswered(const QByteArray &bytes,
                                                                      int descriptor)
    {
        if (bytes.isEmpty())
            return {};
        pollfd answer{descriptor, POLLIN, 0};
        if (::poll(&answer, 1, 30000) != 1)
            return std::unexpected(
                    QuillstemSocketError::systemCall(QStringLiteral("read"), ETIMEDOUT));
        return QuillstemSocket::sendAll(bytes, descriptor);
    }

    std::shared_ptr<Outcome> m_outcome;
    std::thread m_thread;
};

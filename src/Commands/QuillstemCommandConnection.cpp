#include "QuillstemCommandConnection.h"

#include "Commands/QuillstemSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

QuillstemCommandConnection::QuillstemCommandConnection(int descriptor, quint64 serial)
    : m_descriptor(descriptor)
    , m_serial(serial)
{ }

QuillstemCommandConnection::~QuillstemCommandConnection()
{
    // Closing also ends the descriptor's watch: the set lets go of it with its last reference.
    ::close(m_descriptor);
    // After an answer nothing listens any more; before it, the handler's queries are stopped.
    m_callerStop.request_stop();
}

void QuillstemCommandConnection::setPhase(Phase phase)
{
    m_phase = phase;
    if (phase == Phase::sending || phase == Phase::lingering)
        m_quietSince = Clock::now();
}

QuillstemCommandConnection::ReceiveStatus QuillstemCommandConnection::receive(qsizetype maximumSize)
{
    char buffer[QuillstemSocket::receiveBufferSize];
    for (;;) {
        const ssize_t received = ::recv(m_descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return ReceiveStatus::waiting;
            m_failure = QuillstemSocketError::systemCall(u"read"_s, error);
            return ReceiveStatus::failed;
        }
        if (received == 0) {
            m_peerClosed = true;
            return m_message.isEmpty() ? ReceiveStatus::closedEmpty : ReceiveStatus::complete;
        }
        m_quietSince = Clock::now();
        const auto progress = QuillstemSocket::appendReceived(
                m_message, QByteArrayView(buffer, received), maximumSize, true);
        if (!progress) {
            m_message.clear();
            m_failure = progress.error();
            return ReceiveStatus::failed;
        }
        if (progress->complete) {
            m_bytesAfterRequest = progress->bytesAfterMessage;
            return ReceiveStatus::complete;
        }
    }
}

void QuillstemCommandConnection::setAnswer(QByteArray bytes)
{
    m_answer = std::move(bytes);
    m_answerOffset = 0;
    m_answerPieces = nullptr;
}

void QuillstemCommandConnection::setAnswer(std::function<QByteArray()> pieces)
{
    m_answer = {};
    m_answerOffset = 0;
    m_answerPieces = std::move(pieces);
}

QuillstemCommandConnection::SendStatus QuillstemCommandConnection::send()
{
    // A fast reader never fills its buffer, so a long answer would keep the main thread until
    // its last byte: after a slice of this long the rest waits for the next pass of the loop,
    // where everything else that waits gets its turn.
    static constexpr std::chrono::microseconds slice{4000};
    // One call copies at most this much: a reader that takes bytes as fast as they come would
    // let a single call copy megabytes, past any slice.
    static constexpr qsizetype mostPerCall = qsizetype(256) << 10;
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        if (std::chrono::steady_clock::now() - began > slice)
            return SendStatus::yielded;
        // The next piece is made only once the peer took the last one.
        if (m_answerOffset == m_answer.size() && m_answerPieces) {
            m_answer = m_answerPieces();
            m_answerOffset = 0;
            if (m_answer.isEmpty()) {
                m_answerPieces = nullptr;
                break;
            }
        }
        if (m_answerOffset == m_answer.size())
            break;
        const ssize_t written = ::send(
                m_descriptor,
                m_answer.constData() + m_answerOffset,
                static_cast<size_t>(std::min(mostPerCall, m_answer.size() - m_answerOffset)),
                MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return SendStatus::waiting;
            return SendStatus::failed;
        }
        m_answerOffset += written;
        m_quietSince = Clock::now();
    }
    m_answer = {};
    m_answerOffset = 0;
    return SendStatus::sent;
}

bool QuillstemCommandConnection::answerIsStalled() const
{
    if (m_phase != Phase::sending)
        return false;
    // The last write may have found the buffer full, or left the rest for the next pass of the
    // loop: either way only the socket tells whether the peer has taken any of it since.
    pollfd room{m_descriptor, POLLOUT, 0};
    return ::poll(&room, 1, 0) >= 0 && (room.revents & POLLOUT) == 0;
}

bool QuillstemCommandConnection::peerHasGone() const
{
    // Both directions shut, as a close leaves them; a peer that only ended its stream still
    // shows neither of these.
    pollfd state{m_descriptor, 0, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

QuillstemCommandConnection::DrainStatus QuillstemCommandConnection::drain(qsizetype budget)
{
    char buffer[QuillstemSocket::receiveBufferSize];
    while (!m_peerClosed) {
        const ssize_t received = ::recv(m_descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error != EAGAIN && error != EWOULDBLOCK)
                return DrainStatus::finished; // the peer has gone: nothing left to protect
            // A peer that has sent nothing more may still have more on its way: only its end of
            // the stream says that closing can no longer reset the connection.
            return DrainStatus::waiting;
        }
        if (received == 0) {
            m_peerClosed = true;
            break;
        }
        m_bytesAfterRequest += received;
        if (m_bytesAfterRequest > budget)
            return DrainStatus::overBudget;
    }
    return DrainStatus::finished;
}

void QuillstemCommandConnection::shutdownWriting()
{
    ::shutdown(m_descriptor, SHUT_WR);
}

void QuillstemCommandConnection::sayAndEnd(const QByteArray &line, qsizetype readBudget)
{
    // A line this short fits a socket nobody has read from; when it does not fit now, the peer
    // is not reading anyway.
    ssize_t written = 0;
    do {
        written = ::send(
                m_descriptor, line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (written < 0 && errno == EINTR);
    shutdownWriting();
    // Left unread, what the peer sent would reset the connection when it closes.
    (void)drain(readBudget);
}

bool QuillstemCommandConnection::watch(QuillstemConnectionWatcher &watcher,
                                       QuillstemConnectionWatcher::Readiness readiness)
{
    if (!watcher.watch(m_descriptor, m_serial, readiness, m_watched))
        return false;
    m_watched = true;
    return true;
}

#pragma once

#include "Commands/QuillstemConnectionWatcher.h"
#include "Commands/QuillstemSocketError.h"

#include <QByteArray>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

// One accepted connection of the command server, driven without blocking by the main thread's
// event loop: it reads the request line, waits for its answer, writes the answer as far as the
// peer takes it, and reads away whatever the peer still sends so that closing never resets a
// connection whose answer has not been read. The server decides; this keeps the bytes and the
// descriptor, and closes the descriptor on destruction.
class QuillstemCommandConnection
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Phase {
        receiving, // reading the request line
        handling, // the request is with the handler; nothing is read or written, a hang-up watched
        sending, // writing the answer
        lingering, // the answer is out; reading away the rest until the peer closes
    };

    enum class ReceiveStatus {
        waiting, // nothing more to read now
        complete, // message() holds the request (without its line feed, possibly empty)
        closedEmpty, // the peer ended the stream before sending anything
        failed, // failure() says why: too large, or a failed receive
    };

    enum class SendStatus {
        waiting, // the peer's buffer is full; the rest waits for it to read
        yielded, // a slice of the answer is written; the rest waits for the next pass of the loop
        sent, // every byte is written
        failed, // the peer has gone
    };

    enum class DrainStatus {
        waiting, // the peer may still be sending
        finished, // closing now resets nothing: the peer has ended its stream or gone
        overBudget, // the peer sent more than we are willing to read away
    };

    QuillstemCommandConnection(int descriptor, quint64 serial);
    ~QuillstemCommandConnection();
    QuillstemCommandConnection(const QuillstemCommandConnection &) = delete;
    QuillstemCommandConnection &operator=(const QuillstemCommandConnection &) = delete;

    int descriptor() const { return m_descriptor; }
    quint64 serial() const { return m_serial; }
    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);

    // When the current phase gives up; none while the handler works.
    std::optional<Clock::time_point> deadline;

    // Reads what is there without waiting.
    ReceiveStatus receive(qsizetype maximumSize);
    QByteArray takeMessage() { return std::exchange(m_message, {}); }
    QuillstemSocketError failure() const { return m_failure; }

    // Sets the bytes to write; sending starts with the next send().
    void setAnswer(QByteArray bytes);
    // Sets an answer made piece by piece as the peer takes it: each call gives the next piece,
    // an empty one once all were given.
    void setAnswer(std::function<QByteArray()> pieces);
    SendStatus send();
    // The part of the answer not yet taken by the peer, as far as it is made.
    qsizetype unsentBytes() const { return m_answer.size() - m_answerOffset; }
    // Since when the peer has been quiet: the last time bytes of its request came, or it was
    // accepted, or it took bytes of its answer, or (once answered) its answer was out.
    Clock::time_point quietSince() const { return m_quietSince; }
    // Sending, and the peer is not taking the answer: the socket has no room for more of it.
    bool answerIsStalled() const;
    // Held request bytes and the unsent answer: what this connection costs in memory.
    qsizetype bufferedBytes() const { return m_message.size() + unsentBytes(); }

    // The peer has ended its stream: nothing more can come from it.
    bool peerHasEnded() const { return m_peerClosed; }
    // The peer has closed its end altogether, or the connection failed: no answer can reach it.
    // A peer that only ended its stream still reads its answer.
    bool peerHasGone() const;
    // Stopped once the connection closes, however that comes about: the work a handler does for
    // a client that is no longer there to read its answer is wasted, and what it would make the
    // client never hears of.
    std::stop_token callerStopToken() const { return m_callerStop.get_token(); }
    // Reads and drops what the peer sent past its request, up to budget bytes in all.
    DrainStatus drain(qsizetype budget);
    // Tells the peer that no more bytes come, so that a client reading to the end of the stream
    // finishes and closes its end.
    void shutdownWriting();
    // Writes the line if the socket takes it now, without waiting, then ends our stream and reads
    // away what the peer sent so far (up to readBudget bytes): a client turned away reads why
    // rather than meet a reset. Closing is still the owner's.
    void sayAndEnd(const QByteArray &line, qsizetype readBudget);

    // Has the watcher call back with the serial once the descriptor is ready that way; a later
    // watch takes the place of one not yet served. False when the system refused the watch.
    [[nodiscard]] bool watch(QuillstemConnectionWatcher &watcher,
                             QuillstemConnectionWatcher::Readiness readiness);

private:
    const int m_descriptor;
    const quint64 m_serial;
    Phase m_phase = Phase::receiving;
    Clock::time_point m_quietSince = Clock::now();
    QByteArray m_message;
    QuillstemSocketError m_failure;
    QByteArray m_answer;
    qsizetype m_answerOffset = 0;
    std::function<QByteArray()> m_answerPieces;
    // Bytes seen past the request, and whether the peer has ended its stream.
    qsizetype m_bytesAfterRequest = 0;
    bool m_peerClosed = false;
    // Whether the watcher's set holds the descriptor already.
    bool m_watched = false;
    std::stop_source m_callerStop;
};

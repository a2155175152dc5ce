#pragma once

#include "Commands/QuillstemCommandServerError.h"
#include "Commands/QuillstemListeningSocket.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <expected>
#include <functional>
#include <optional>

class QSocketNotifier;

// The command server's listening side: its socket, and the connections waiting on it taken from
// the event loop a batch at a time, each handed over at once with a descriptor that does not
// block and closes on exec. When the process runs out of descriptors or memory, accepting rests
// a moment rather than spin. Main thread only.
class QuillstemConnectionAcceptor : public QObject
{
    Q_OBJECT

public:
    // Takes over the descriptor. It may stop, or destroy, the acceptor.
    using Accepted = std::function<void(int descriptor)>;

    // Touches neither the file system nor the network.
    QuillstemConnectionAcceptor(QString socketPath, Accepted accepted, QObject *parent = nullptr);
    ~QuillstemConnectionAcceptor() override;

    QString socketPath() const { return m_socketPath; }
    bool isListening() const { return m_listening.has_value(); }

    // Listens at the path (see QuillstemListeningSocket::listen) and starts accepting; a failed
    // start leaves the state as it was.
    [[nodiscard]] std::expected<void, QuillstemCommandServerError> start();
    // Stops accepting, closes the socket and removes its file when it is still ours. Harmless
    // when not listening.
    void stop();
    // Listening, but the socket's file is gone or another: nobody can connect any more.
    bool isOrphaned() const { return m_listening && !m_listening->isFileInPlace(); }

private:
    void acceptConnections();

    const QString m_socketPath;
    const Accepted m_accepted;
    std::optional<QuillstemListeningSocket> m_listening;
    QSocketNotifier *m_notifier = nullptr;
    // Resumes accepting after the process ran out of descriptors.
    QTimer m_pause;
};

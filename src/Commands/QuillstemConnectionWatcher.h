#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Tells the command server when one of its connections can be read or written, through one
// readiness set and one notifier on the event loop for all of them. A connection that waits
// costs a system call, not a notifier of its own: registering a notifier with the event loop,
// and letting it go again, costs more than serving a short request does. Main thread only.
class QuillstemConnectionWatcher : public QObject
{
    Q_OBJECT

public:
    enum class Readiness {
        readable, // bytes or the end of the stream have come
        writable, // the peer's buffer has room again
        hangUp, // the peer has closed its end altogether (a half-close is not one) or failed
    };

    // Called with the key a watch was given. It may destroy the watcher.
    using Ready = std::function<void(quint64 key)>;

    explicit QuillstemConnectionWatcher(Ready ready, QObject *parent = nullptr);
    ~QuillstemConnectionWatcher() override;

    // Calls back once, the first time the descriptor is ready that way, with the key; until then
    // a later watch of the same descriptor takes its place. `known` says whether the descriptor
    // was watched before. Closing the descriptor ends its watch. False when the system refused
    // the watch: then nothing will call back for it.
    [[nodiscard]] bool watch(int descriptor, quint64 key, Readiness readiness, bool known);

private:
    void serveReady();

    const Ready m_ready;
    int m_set = -1;
    QSocketNotifier *m_notifier = nullptr;
};

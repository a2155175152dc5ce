#include "QuillstemConnectionAcceptor.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Connections taken from the queue in one go before the event loop gets its turn again, and
// with it the ends of the connections answered meanwhile.
constexpr int acceptBatch = 16;
// How long accepting rests after the process ran out of descriptors or memory.
constexpr auto exhaustionPause = 100ms;

// Accept failures that say nothing about the listener itself: try again.
bool isTransientAcceptError(int error)
{
    return error == EINTR || error == ECONNABORTED || error == EPROTO;
}

// Running out of descriptors or memory passes; resting keeps the loop from spinning meanwhile.
bool isExhaustionAcceptError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

QuillstemConnectionAcceptor::QuillstemConnectionAcceptor(QString socketPath,
                                                         Accepted accepted,
                                                         QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_accepted(std::move(accepted))
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, [this] {
        if (m_notifier) {
            m_notifier->setEnabled(true);
            acceptConnections();
        }
    });
}

QuillstemConnectionAcceptor::~QuillstemConnectionAcceptor()
{
    stop();
}

std::expected<void, QuillstemCommandServerError> QuillstemConnectionAcceptor::start()
{
    if (isListening())
        return std::unexpected(QuillstemCommandServerError::alreadyRunning(m_socketPath));
    auto listening = QuillstemListeningSocket::listen(m_socketPath,
                                                      QuillstemListeningSocket::systemBacklog());
    if (!listening)
        return std::unexpected(listening.error());
    m_listening = *std::move(listening);
    m_notifier = new QSocketNotifier(m_listening->descriptor(), QSocketNotifier::Read, this);
    connect(m_notifier,
            &QSocketNotifier::activated,
            this,
            &QuillstemConnectionAcceptor::acceptConnections);
    return {};
}

void QuillstemConnectionAcceptor::stop()
{
    if (!m_listening)
        return;
    m_pause.stop();
    // Off before its descriptor is closed; deleted later, as a handler may stop the server from
    // within the notifier's own signal.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    const QuillstemListeningSocket listening = *std::exchange(m_listening, std::nullopt);
    ::shutdown(listening.descriptor(), SHUT_RDWR);
    ::close(listening.descriptor());
    listening.removeFile();
}

void QuillstemConnectionAcceptor::acceptConnections()
{
    // A handler that answers at once runs inside this loop; should it stop or even destroy the
    // server, the loop must notice before it touches anything again.
    const QPointer<QuillstemConnectionAcceptor> alive(this);
    for (int accepted = 0; accepted < acceptBatch && alive && m_listening; ++accepted) {
        const int descriptor = ::accept4(
                m_listening->descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            const int error = errno;
            if (isTransientAcceptError(error))
                continue;
            if (isExhaustionAcceptError(error) && m_notifier) {
                m_notifier->setEnabled(false);
                m_pause.start(exhaustionPause);
            }
            return; // EAGAIN: the queue is empty
        }
        m_accepted(descriptor);
    }
}

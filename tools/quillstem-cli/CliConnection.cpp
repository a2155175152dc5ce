#include "CliConnection.h"

#include "Commands/QuillstemSocket.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A log or a history can be long, but never this long.
constexpr qsizetype maximumAnswerSize = qsizetype(512) * 1024 * 1024;

class Descriptor
{
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace

CliConnection::CliConnection(QString socketPath)
    : m_socketPath(std::move(socketPath))
{ }

std::expected<QByteArray, CliConnection::Error> CliConnection::send(
        const QByteArray &requestLine) const
{
    using Kind = Error::Kind;
    const auto address = QuillstemSocket::makeSocketAddress(m_socketPath);
    if (!address)
        return std::unexpected(Error{Kind::unreachable, address.error().description()});
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return std::unexpected(Error{Kind::unreachable, QString::fromLocal8Bit(strerror(errno))});
    int connected = -1;
    do {
        connected = ::connect(socket.get(),
                              reinterpret_cast<const sockaddr *>(&address->address),
                              address->length);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0)
        return std::unexpected(
                Error{Kind::unreachable,
                      QStringLiteral("Nothing answers at %1 (%2).")
                              .arg(m_socketPath, QString::fromLocal8Bit(strerror(errno)))});
    if (const auto sent = QuillstemSocket::sendAll(requestLine, socket.get()); !sent)
        return std::unexpected(Error{Kind::broken, sent.error().description()});
    const auto answer = QuillstemSocket::readMessage(socket.get(), maximumAnswerSize, true);
    if (!answer)
        return std::unexpected(Error{Kind::broken, answer.error().description()});
    if (answer->isEmpty())
        return std::unexpected(Error{Kind::broken,
                                     QStringLiteral("Quillstem closed the command connection "
                                                    "without a response.")});
    return *answer;
}

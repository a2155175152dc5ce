/*
 * Sends one request to the application's command socket and waits for its reply, as the
 * command-line tool does. request serialises the request as compact JSON followed by a newline.
 * send connects, writes and reads on a thread of its own while the test thread keeps polling. The
 * reply is then trimmed, parsed and turned back into a response. A failure at any step, from
 * connecting to parsing, gives an empty optional.
 */
#pragma once

#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/QuillstemSocket.h"
#include "Models/CompactJson.h"
#include "Models/JsonReading.h"
#include "support/CoroutineTest.h"
#include "support/SocketClient.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

// A client as the command-line tool is one: it connects, writes one line and reads the reply
// to the end, on a thread of its own while the test's event loop lets the application answer.
namespace SocketRoundTrip {

// Shared by both threads. finished is atomic because the test polls it while the client is still
// working; reply and error are read only after the thread has been joined.
struct Outcome
{
    std::atomic<bool> finished = false;
    QByteArray reply;
    QString error;
};

inline std::optional<QByteArray> send(const QString &socketPath, const QByteArray &line)
{
    auto outcome = std::make_shared<Outcome>();
    // Captures everything by value, and outcome through a shared pointer, so the thread touches
    // nothing on the caller's stack.
    std::thread client([socketPath, line, outcome] {
        const int descriptor = SocketClient::connectTo(socketPath);
        if (descriptor < 0) {
            outcome->error = QStringLiteral("connect failed");
        } else if (const auto sent = QuillstemSocket::sendAll(line, descriptor); !sent) {
            outcome->error = sent.error().description();
        } else if (auto read = QuillstemSocket::readMessage(descriptor, 1048576, false); !read) {
            outcome->error = read.error().description();
        } else {
            outcome->reply = *read;
        }
        if (descriptor >= 0)
            ::close(descriptor);
        outcome->finished = true;
    });
    const bool finished = QuillstemTest::waitUntil([&] { return outcome->finished.load(); });
    // The join happens even when the wait gave up, so this returns only once the client thread has
    // finished its socket calls.
    client.join();
    if (!finished || !outcome->error.isEmpty())
        return std::nullopt;
    return outcome->reply;
}

inline std::optional<QuillstemCommandResponse> request(const QString &socketPath,
                                                       const QuillstemCommandRequest &request)
{
    const auto reply = send(socketPath, Json::toCompactJson(request.toJson()) + '\n');
    if (!reply)
        return std::nullopt;
    const auto object = Json::parseObject(reply->trimmed());
    if (!object)
        return std::nullopt;
    const auto response = QuillstemCommandResponse::fromJson(*object);
    return response ? std::optional(*response) : std::nullopt;
}

} // namespace SocketRoundTrip

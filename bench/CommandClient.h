#pragma once

#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/QuillstemSocket.h"
#include "Models/CompactJson.h"
#include "Models/JsonReading.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The benchmarks' side of the socket: one request per connection as the command-line tool makes
// them, and a client that pings the whole time to see the application's main thread stall.
namespace CommandClient {

using Clock = std::chrono::steady_clock;

inline double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Exchange
{
    std::optional<QuillstemCommandResponse> response;
    Clock::time_point sent;
    Clock::time_point firstByte;
    Clock::time_point answered;
};

// A connection of its own with the request sent on it, from `sent` on; the descriptor to read
// the answer from and close, -1 when there is none to close, and whether the request went out.
inline std::pair<int, bool> sendOnNewConnection(const QString &socketPath,
                                                const QuillstemCommandRequest &request,
                                                Clock::time_point &sent)
{
    const auto address = QuillstemSocket::makeSocketAddress(socketPath);
    if (!address)
        return {-1, false};
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return {-1, false};
    sent = Clock::now();
    const bool requested = ::connect(descriptor,
                                     reinterpret_cast<const sockaddr *>(&address->address),
                                     address->length)
                    == 0
            && QuillstemSocket::sendAll(Json::toCompactJson(request.toJson()) + '\n', descriptor);
    return {descriptor, requested};
}

// One request on a connection of its own, as the command-line tool makes them.
inline Exchange exchange(const QString &socketPath, const QuillstemCommandRequest &request)
{
    Exchange result;
    const auto [descriptor, requested] = sendOnNewConnection(socketPath, request, result.sent);
    if (descriptor < 0)
        return result;
    if (requested) {
        pollfd readable{descriptor, POLLIN, 0};
        while (::poll(&readable, 1, -1) < 0 && errno == EINTR) { }
        result.firstByte = Clock::now();
        const auto reply = QuillstemSocket::readMessage(descriptor, qsizetype(1) << 30, true);
        result.answered = Clock::now();
        if (reply) {
            if (const auto object = Json::parseObject(*reply)) {
                if (auto response = QuillstemCommandResponse::fromJson(*object))
                    result.response = std::move(*response);
            }
        }
    }
    ::close(descriptor);
    return result;
}

// Whether the application answers a ping on the socket within `limit`, asked again every
// millisecond until it does.
inline bool answersWithin(const QString &socketPath, Clock::duration limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    const QuillstemCommandRequest ping
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    while (!exchange(socketPath, ping).response) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One request on a connection of its own, its answer read to the end and dropped piece by piece,
// as `cat`'s output is read beside it: the time is the application's delivery, not the client's
// memory. Answered only when the stream ended after a line feed.
inline Exchange drained(const QString &socketPath,
                        const QuillstemCommandRequest &request,
                        qint64 *bytes = nullptr)
{
    Exchange result;
    const auto [descriptor, requested] = sendOnNewConnection(socketPath, request, result.sent);
    if (descriptor < 0)
        return result;
    qint64 total = 0;
    char last = 0;
    if (requested) {
        std::vector<char> buffer(256 * 1024);
        for (;;) {
            const ssize_t received = ::recv(descriptor, buffer.data(), buffer.size(), 0);
            if (received < 0 && errno == EINTR)
                continue;
            if (received <= 0)
                break;
            if (total == 0)
                result.firstByte = Clock::now();
            total += received;
            last = buffer[std::size_t(received) - 1];
        }
        result.answered = Clock::now();
    }
    ::close(descriptor);
    if (bytes)
        *bytes = last == '\n' ? total : -1;
    return result;
}

// Pings the application every few milliseconds from a thread of its own and keeps how long each
// answer took. A longer pause keeps the pings' own cost out of what the application spends.
class Pinger
{
public:
    explicit Pinger(QString socketPath,
                    std::chrono::milliseconds pause = std::chrono::milliseconds(2))
        : m_socketPath(std::move(socketPath))
        , m_pause(pause)
    { }
    ~Pinger() { stop(); }

    void start()
    {
        m_running = true;
        m_thread = std::thread([this] {
            const QuillstemCommandRequest ping
                    = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
            while (m_running) {
                const Exchange answer = exchange(m_socketPath, ping);
                {
                    const std::lock_guard lock(m_mutex);
                    m_samples.push_back({answer.sent, answer.answered});
                }
                std::this_thread::sleep_for(m_pause);
            }
        });
    }

    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    // How long each ping took, in milliseconds, of those that were waiting at some moment
    // between the two.
    std::vector<double> latenciesBetween(Clock::time_point from, Clock::time_point to) const
    {
        const std::lock_guard lock(m_mutex);
        std::vector<double> latencies;
        for (const Sample &sample : m_samples) {
            if (sample.answered >= from && sample.sent <= to)
                latencies.push_back(milliseconds(sample.answered - sample.sent));
        }
        return latencies;
    }

    // The longest of those.
    double worstBetween(Clock::time_point from, Clock::time_point to) const
    {
        const std::vector<double> latencies = latenciesBetween(from, to);
        return latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    }

private:
    struct Sample
    {
        Clock::time_point sent;
        Clock::time_point answered;
    };

    QString m_socketPath;
    std::chrono::milliseconds m_pause;
    std::atomic<bool> m_running = false;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
};

} // namespace CommandClient

#include "QuillstemCommandPiecesAhead.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace QuillstemCommandPiecesAhead {

namespace {

// Enough to keep a socket's buffer full while the next is made; bounded so that a slow reader
// holds a few pieces, not the whole answer.
constexpr std::size_t piecesAhead = 8;

struct Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    // Made and not yet taken; a none is the end.
    std::deque<std::optional<QByteArray>> made;
    bool dropped = false;
};

// The sender's side: when the answer is dropped, the maker stops.
struct Taker
{
    explicit Taker(std::shared_ptr<Shared> shared)
        : shared(std::move(shared))
    { }
    ~Taker()
    {
        const std::scoped_lock lock(shared->mutex);
        shared->dropped = true;
        shared->changed.notify_all();
    }
    Taker(const Taker &) = delete;
    Taker &operator=(const Taker &) = delete;

    std::shared_ptr<Shared> shared;
};

} // namespace

Pieces madeAhead(Pieces pieces)
{
    auto shared = std::make_shared<Shared>();
    // A thread of its own rather than one of the shared pool's: it may wait for a slow reader as
    // long as the send deadline allows, and the sender may wait for it.
    std::thread([shared, pieces = std::move(pieces)]() mutable {
        for (;;) {
            std::optional<QByteArray> piece = pieces();
            const bool last = !piece;
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(
                    lock, [&] { return shared->dropped || shared->made.size() < piecesAhead; });
            if (shared->dropped)
                return;
            shared->made.push_back(std::move(piece));
            shared->changed.notify_all();
            if (last)
                return;
        }
    }).detach();
    return [taker = std::make_shared<Taker>(std::move(shared))]() -> std::optional<QByteArray> {
        Shared &shared = *taker->shared;
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return !shared.made.empty(); });
        std::optional<QByteArray> piece = std::move(shared.made.front());
        // The end stays where it is: asked again, it is still the end.
        if (!piece) {
            shared.made.front() = std::nullopt;
            return std::nullopt;
        }
        shared.made.pop_front();
        shared.changed.notify_all();
        return piece;
    };
}

} // namespace QuillstemCommandPiecesAhead

#include "QuillstemCommandPiecesAhead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace QuillstemCommandPiecesAhead {

namespace {

std::atomic<int> makerCount = 0;
std::atomic<int> waitingMakerCount = 0;
std::atomic<int> heldPieceCount = 0;

struct Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    // Made and not yet taken; a none is the end.
    std::deque<std::optional<QByteArray>> made;
    bool dropped = false;
    // Counted among the makers waiting for room; the taker that makes room ends the wait at
    // once, so that the count is never one that has room but has not run since.
    bool waitingForRoom = false;

    void endWaitingForRoom()
    {
        if (std::exchange(waitingForRoom, false))
            --waitingMakerCount;
    }
};

void makePieces(Shared &shared, Pieces &pieces)
{
    for (;;) {
        {
            std::unique_lock lock(shared.mutex);
            // Room first, then the piece: what waits to be taken never passes the bound, however
            // long the reader keeps us waiting.
            if (!shared.dropped && std::ssize(shared.made) >= mostAhead) {
                shared.waitingForRoom = true;
                ++waitingMakerCount;
                shared.changed.wait(lock, [&] {
                    return shared.dropped || std::ssize(shared.made) < mostAhead;
                });
                shared.endWaitingForRoom();
            }
            if (shared.dropped)
                return;
        }
        std::optional<QByteArray> piece = pieces();
        const bool last = !piece;
        const std::scoped_lock lock(shared.mutex);
        if (shared.dropped)
            return;
        if (piece)
            ++heldPieceCount;
        shared.made.push_back(std::move(piece));
        shared.changed.notify_all();
        if (last)
            return;
    }
}

// The sender's side, owning the maker's thread: dropped, it stops the maker and waits for it, so
// that no thread outlives the answer it was making.
class Maker
{
public:
    explicit Maker(Pieces pieces)
        : m_shared(std::make_shared<Shared>())
    {
        ++makerCount;
        // A thread of its own rather than one of the shared pool's: it may wait for a slow
        // reader as long as the send deadline allows, and the sender may wait for it. The pieces
        // go with the thread: what they hold is let go as soon as the last one is made.
        m_thread = std::thread([shared = m_shared, pieces = std::move(pieces)]() mutable {
            makePieces(*shared, pieces);
        });
    }
    ~Maker()
    {
        {
            const std::scoped_lock lock(m_shared->mutex);
            m_shared->dropped = true;
            m_shared->endWaitingForRoom();
            m_shared->changed.notify_all();
        }
        m_thread.join();
        heldPieceCount -= int(
                std::ranges::count_if(m_shared->made, [](const std::optional<QByteArray> &piece) {
                    return bool(piece);
                }));
        --makerCount;
    }
    Maker(const Maker &) = delete;
    Maker &operator=(const Maker &) = delete;

    std::optional<QByteArray> take()
    {
        Shared &shared = *m_shared;
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return !shared.made.empty(); });
        // The end stays where it is: asked again, it is still the end.
        if (!shared.made.front())
            return std::nullopt;
        std::optional<QByteArray> piece = std::move(shared.made.front());
        shared.made.pop_front();
        --heldPieceCount;
        shared.endWaitingForRoom();
        shared.changed.notify_all();
        return piece;
    }

private:
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace

Pieces madeAhead(Pieces pieces)
{
    return [maker = std::make_shared<Maker>(std::move(pieces))] {
        return maker->take();
    };
}

Census census()
{
    return Census{.makers = makerCount.load(),
                  .makersWaitingForRoom = waitingMakerCount.load(),
                  .piecesHeld = heldPieceCount.load()};
}

} // namespace QuillstemCommandPiecesAhead

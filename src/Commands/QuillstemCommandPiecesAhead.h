#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

// Makes the pieces of a long answer on a thread of its own, a few ahead of the one that sends
// them: escaping megabytes of log text then overlaps with the copies into the socket, and the
// main thread only sends. The pieces must be safe to make on another thread (they read a text or
// a file they own). The maker makes a piece only when fewer than `mostAhead` wait to be taken, so
// a reader that stops reading costs a few pieces, never the whole answer. Dropping the answer
// stops the maker and waits for it: its thread ends with the answer (once the piece it may be
// making is made), also when the server closes every connection at quit.
namespace QuillstemCommandPiecesAhead {

// Gives the next piece, none once all were given (and again after that).
using Pieces = std::function<std::optional<QByteArray>()>;

// Pieces made and not yet taken, at most, for one answer.
inline constexpr int mostAhead = 4;

// The same pieces in the same order. Asking blocks only while the next one is still being made.
Pieces madeAhead(Pieces pieces);

// What the answers being made ahead hold at this moment, over all of them.
struct Census
{
    int makers = 0; // threads making pieces, not yet joined
    int makersWaitingForRoom = 0; // makers with `mostAhead` pieces made, waiting for one taken
    int piecesHeld = 0; // made and not yet taken

    bool operator==(const Census &) const = default;
};
Census census();

} // namespace QuillstemCommandPiecesAhead

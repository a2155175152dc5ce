#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

// Makes the pieces of a long answer on a thread of its own, a few ahead of the one that sends
// them: escaping megabytes of log text then overlaps with the copies into the socket, and the
// main thread only sends. The pieces must be safe to make on another thread (they read a text or
// a file they own). The thread ends after the last piece, or once the answer is dropped and the
// piece it is making is made.
namespace QuillstemCommandPiecesAhead {

// Gives the next piece, none once all were given (and again after that).
using Pieces = std::function<std::optional<QByteArray>()>;

// The same pieces in the same order. Asking blocks only while the next one is still being made.
Pieces madeAhead(Pieces pieces);

} // namespace QuillstemCommandPiecesAhead

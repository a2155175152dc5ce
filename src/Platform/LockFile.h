#pragma once

#include <QString>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// The files Quillstem takes advisory locks on: created user-only when missing, never opened
// through a link, and not handed on to the programs Quillstem starts.
namespace LockFile {

// The open descriptor, or why the file cannot be used: the system's reason, or that what stands
// at the path is not a regular file of this user. Whoever else can write a lock file can hold it
// for ever, or write into it what its holder reads. A file of the user's left with wider
// permissions is narrowed to the user's; only when it differs, as a change of mode is an event to
// whoever watches the file.
[[nodiscard]] std::expected<int, QString> open(const QString &path);
// open()'s reason when what stands at the path is not a regular file of this user: a sentence,
// where the system's reasons are bare.
QString notOwnFileReason();

// How a lock is waited for: never blocking in the system, so that a holder that never lets go
// cannot keep Quillstem from starting or from quitting.
struct Waiting
{
    // Past this the wait gives up.
    std::chrono::milliseconds bound{10'000};
    // Asked between tries; false ends the wait (termination was asked for, by default).
    std::function<bool()> keepWaiting;

    // Bound and termination as the running application waits.
    static Waiting standard(std::chrono::milliseconds bound);
};

// Runs `attempt` (0 when the lock is taken, EAGAIN, EWOULDBLOCK or EACCES while another holds it,
// else the error number of a failure) until it takes the lock. Fails with that failure,
// ETIMEDOUT once the bound has passed, or ECANCELED when the wait was ended. `onFirstPause` is
// called once, when the first try finds the lock held, so that the wait can be told of.
[[nodiscard]] std::expected<void, int> retry(const std::function<int()> &attempt,
                                             const Waiting &waiting,
                                             const std::function<void()> &onFirstPause = {});

// A process of another user that holds a lock on `file` (on `byte` of it, when given), when the
// system names one. Such a lock keeps this user's Quillstem out for as long as that process
// lives, and only its user or an administrator can end it: it is named at once rather than
// waited for. A lock of an open file description names no process; its holder is looked for
// among the open files of the processes this one may look at.
struct Stranger
{
    pid_t pid = 0;
    uid_t user = 0;
};
[[nodiscard]] std::optional<Stranger> strangerHolding(const struct stat &file,
                                                      std::optional<off_t> byte = std::nullopt);

} // namespace LockFile

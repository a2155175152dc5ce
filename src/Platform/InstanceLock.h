#pragma once

#include "Platform/LockFile.h"

#include <QString>

#include <chrono>
#include <expected>
#include <optional>

// One Quillstem per application folder, taken before any store reads or writes there. Two copies
// over one folder would each keep stores of the same files, each write replacing the other's,
// and the later one would end the history of the earlier one's running operation.
//
// The lock is on the folder itself: a lock file beside the stores can be deleted, replaced by a
// link or left by another user, and a copy that then locks a new file of its own runs beside the
// holder. Nothing but the folder can be taken from under the holder.
//
// "instance.lock" in the folder carries what copies tell each other. A lock on its second byte
// covers each copy's start-up: a copy waits (within a bound) for any other copy's start-up before
// it looks, and the holder keeps it until its socket is served, so that a copy that finds the
// folder taken knows that the holder answers already. The holder writes the socket it serves
// into the file, and a copy that finds the folder taken asks the holder to come forward (a
// reopen) by writing a request into it, which the holder watches for. Only the user writes in the
// user-only file; whatever stands at its name and is not a regular file of the user's is moved
// aside and the file made anew, as every holder holds its first byte. Released on destruction.
class InstanceLock
{
public:
    // Waits (within the bound, and not past a termination) until no other copy is starting, then
    // takes the folder when no one holds it; its start-up lock is then held until endStartUp() or
    // destruction. A folder whose holder has ended is waited for (within the bound again): a
    // child the holder was starting keeps its locks until it runs its program. Fails, saying why
    // and what to do, when the folder is not one of this user's or cannot be locked: a copy that
    // cannot be sure it is the only one must not start.
    //
    // A folder of this user's that others may read is made private first: whoever can open it can
    // lock it. A lock that another user's process holds all the same is said as such at once.
    //
    // Where the folder cannot be locked as a whole (a network file system emulates such locks
    // with byte-range ones, which need a file open for writing), the first byte of
    // "instance.lock" is the lock, as it was before the folder's. A copy that would hold the
    // folder but cannot make that file (the folder not writable, what stands there not to be
    // moved aside) does not start.
    [[nodiscard]] static std::expected<InstanceLock, QString> claim(
            const QString &folder,
            const LockFile::Waiting &waiting = LockFile::Waiting::standard(startUpBound));
    // How the folder is locked: 0, or the error number. Tests stand in file systems that refuse.
    using FolderLocking = int (*)(int descriptor);
    [[nodiscard]] static std::expected<InstanceLock, QString> claim(
            const QString &folder, const LockFile::Waiting &waiting, FolderLocking lockFolder);
    // How long a copy waits for another one's start-up before it looks all the same.
    static constexpr std::chrono::milliseconds startUpBound{10'000};

    static QString filePath(const QString &folder);

    InstanceLock(InstanceLock &&other) noexcept;
    InstanceLock &operator=(InstanceLock &&other) noexcept;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock();

    // This copy holds the folder; otherwise another one does. While the holder lives, the
    // folder's files are reached through the folder it holds (HeldFolder), wherever it is now.
    bool isOurs() const { return m_ours; }
    // For the holder: whether its path still leads to the folder it holds (a link the user keeps
    // there leads on). Moved, deleted, or the path leading elsewhere, the path is no longer this
    // copy's to serve.
    bool isAtItsPath() const;
    // For the holder: where the folder it holds is now, as the system names it.
    QString heldFolderNow() const;
    QString filePath() const { return m_path; }

    // Lets the next starting copy look.
    void endStartUp();

    // What the holder tells copies that find the folder taken, one "key=value" line each: its
    // "pid", the "socket" it serves or why it serves none ("unserved"), "quitting" once it does,
    // and when its process "started".
    struct Holder
    {
        qint64 pid = 0;
        std::optional<QString> socket;
        std::optional<QString> unserved;
        bool quitting = false;
        // Clock ticks from boot to the holder's start: with the pid, who the holder is, so that
        // a number that came round to another process is not taken for it. Holders of earlier
        // versions do not tell it.
        std::optional<qint64> startTicks;
        bool operator==(const Holder &) const = default;
    };

    // For the holder: tells copies that find the folder taken which socket answers for it.
    void recordServedSocket(const QString &socketPath);
    // For the holder: tells them that it serves no socket, and why.
    void recordUnserved(const QString &reason);
    // For the holder, before it closes its server: tells them that it quits, so that they wait
    // for its end rather than for the socket it served.
    void recordQuitting();
    // For a copy that found the folder taken: what the holder told, when it did.
    std::optional<Holder> holder() const;
    // For a copy that found the folder taken: the socket the holder serves, when it said.
    std::optional<QString> servedSocket() const;

    // For a copy that found the folder taken: asks the holder to reopen.
    bool requestReopen() const;
    // For the holder: whether a reopen was asked since the last call; the request is used up.
    bool takeReopenRequest();

    // For the holder, when the file changed: makes it anew when it was deleted or something else
    // put there (moved aside), holding its first byte, so that later copies still find the
    // holder's socket and can still ask it to reopen. True when the file
    // the holder uses is another one now (a watcher of the path must watch it again).
    bool renewFile();

private:
    InstanceLock(QString path, int folderDescriptor, int fileDescriptor);

    QString m_path;
    QString m_folderPath;
    int m_folder = -1;
    // False where only the file's first byte could be locked.
    bool m_folderLocked = false;
    // -1 when the file could not be used.
    int m_file = -1;
    bool m_ours = false;
    QString m_servedSocket;
    QString m_unserved;
    bool m_quitting = false;
};

#pragma once

#include <QString>

#include <expected>

// One Quillstem per application folder: an advisory lock on "instance.lock" in the folder, held
// for the life of the process, taken before any store reads or writes there. Two copies over
// one folder would each keep stores of the same files, each write replacing the other's, and
// the later one would end the history of the earlier one's running operation.
//
// A second lock on the same file covers each copy's start-up: a copy waits for any other copy's
// start-up before it looks, and the holder keeps it until its socket is served. So a copy that
// finds the folder taken knows that the holder answers already, and one started for a command
// can quit at once without its command finding nothing to talk to.
//
// The file is also how a copy that finds the folder taken asks the holder to come forward (a
// reopen): it writes a request into it, which the holder watches for. Only the user writes in
// the user-only file. Released on destruction.
class InstanceLock
{
public:
    // Waits until no other copy is starting, then takes the folder when no one holds it; its
    // start-up lock is then held until endStartUp() or destruction. A failure says why.
    [[nodiscard]] static std::expected<InstanceLock, QString> claim(const QString &folder);

    static QString filePath(const QString &folder);

    InstanceLock(InstanceLock &&other) noexcept;
    InstanceLock &operator=(InstanceLock &&other) noexcept;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock();

    // This copy holds the folder; otherwise another one does.
    bool isOurs() const { return m_ours; }
    QString filePath() const { return m_path; }

    // Lets the next starting copy look.
    void endStartUp();

    // For a copy that found the folder taken: asks the holder to reopen.
    bool requestReopen() const;
    // For the holder: whether a reopen was asked since the last call; the request is used up.
    bool takeReopenRequest() const;

private:
    InstanceLock(QString path, int descriptor, bool ours);

    QString m_path;
    int m_descriptor = -1;
    bool m_ours = false;
};

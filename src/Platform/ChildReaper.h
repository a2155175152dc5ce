#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class ChildGroup;
class QProcess;
class QSocketNotifier;

// What Quillstem keeps of its children between their start and their end: the children QProcess
// waits for, the process groups they lead, the groups being ended behind a child asked to stop,
// and the reaping of what those children leave behind. One object, made by main (or a test's main)
// before any child starts and destroyed before main returns, after everything that holds a group:
// nothing of it is left for the exit's handlers, which destroy a thread's objects before the
// statics. ChildLifetime is how the rest of the application reaches it.
//
// Quillstem is the subreaper of everything it starts: a process whose parent has ended becomes
// Quillstem's child rather than init's, so its id, and the number of the group it is in, cannot
// be taken by another program until Quillstem reaps it. That is what lets a group be signalled by
// its number after its leader has gone (ChildGroup). Such an orphan is reaped as soon as it has
// exited, whatever it is, a session leader included; only the children QProcess waits for, and
// those that share Quillstem's session (started without ChildLifetime), are left to their waiters.
//
// Lives on the main thread; at most one at a time.
class ChildReaper final : public QObject
{
public:
    // Unblocks SIGCHLD on this thread, which a launcher may have left blocked.
    ChildReaper();
    // Releases every group it still follows: a group whose end is asked after this is killed at
    // once.
    ~ChildReaper() override;

    ChildReaper(const ChildReaper &) = delete;
    ChildReaper &operator=(const ChildReaper &) = delete;

    // The one of this thread; none off the main thread, before main made it and after it ended.
    static ChildReaper *instance();

    // Once, before the first child starts; later calls do nothing.
    void adoptOrphans();
    // `process` has just been started through ChildLifetime: QProcess waits for its child, and a
    // group whose number that child now carries has lost its number for good.
    void started(QProcess &process);
    // Whether `processIdentifier` is a child that QProcess waits for and has not yet reaped.
    bool waitsFor(qint64 processIdentifier) const;

    void follow(ChildGroup *group);
    void forget(ChildGroup *group);

    // See ChildLifetime.
    void endGroup(const std::shared_ptr<ChildGroup> &group, std::chrono::milliseconds grace);
    // What waits out a group's grace and then calls its kill: a single-shot timer on the reaper
    // unless set. A test that must do something within the grace holds the kill itself and calls
    // it when it is ready, rather than racing the timer with its own set-up. Unset, the timer
    // again.
    using GraceTimer
            = std::function<void(std::chrono::milliseconds grace, std::function<void()> kill)>;
    void setGraceTimer(GraceTimer timer) { m_graceTimer = std::move(timer); }
    int killGroupsForQuit();
    void resumeAfterQuit();

    // Reaps every orphan that has exited. On every SIGCHLD; one look at Quillstem's own children,
    // however many processes its groups hold.
    void reap();
    // How often reap() ran, for the tests that count what one reap costs.
    int reaps() const { return m_reaps; }

private:
    struct Started
    {
        QPointer<QProcess> process;
        qint64 processIdentifier = 0;
    };

    void listenForChildEnds();

    GraceTimer m_graceTimer;
    QList<Started> m_started;
    QList<ChildGroup *> m_groups;
    QList<std::shared_ptr<ChildGroup>> m_ending;
    QSocketNotifier *m_childEnded = nullptr;
    qint64 m_ownSession = 0;
    int m_reaps = 0;
    bool m_killedForQuit = false;
};

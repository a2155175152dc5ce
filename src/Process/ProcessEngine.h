#pragma once

#include "Command.h"
#include "CommandOutputStream.h"
#include "ProcessEnd.h"
#include "Utf8StreamDecoder.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class ChildGroup;
class QProcess;

// One child process from its start to its one end: owns the QProcess, decodes both output
// streams as UTF-8 read by read, stops the child (SIGINT, then SIGTERM a second later, then
// SIGKILL once the stop's grace is over), and reports exactly one end, whether the child exited,
// was killed by a signal or never started. The child ends with the application and leads a
// session and process group of its own, which every signal goes to: a stop reaches what the
// child started too (see ChildLifetime and ChildGroup).
//
// Everything happens on the thread that made the engine, which must have an event loop and, for
// the child to end with the application, be the main thread. The handlers are called from the
// process's own signals: they must not delete the engine.
class ProcessEngine final : public QObject
{
public:
    // The second between the interrupt and the termination. The kill when the stop's grace is
    // over is timed by the engine itself.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static constexpr std::chrono::milliseconds interruptGrace{1000};
    static constexpr std::chrono::milliseconds stopGrace{5000};

    struct Handlers
    {
        // Once, when the child runs.
        std::function<void()> started;
        // Every read of a stream: the bytes as read and their text so far. A stream that stopped
        // inside a character ends with a last call whose text closes with U+FFFD.
        std::function<void(
                CommandOutputStream stream, const QByteArray &bytes, const QString &text)>
                output;
        // Once, after the last output.
        std::function<void(const ProcessEnd &end)> ended;
    };

    ProcessEngine(Command command, Handlers handlers, Sleep sleep = {});
    // A child still running is killed and reaped, unless it was released.
    ~ProcessEngine() override;

    ProcessEngine(const ProcessEngine &) = delete;
    ProcessEngine &operator=(const ProcessEngine &) = delete;

    const Command &command() const { return m_command; }

    // Starts the child; called once. A child that cannot start ends at once or soon after.
    void start();
    // Returns once the child runs; fails with the platform's reason when it never started.
    QCoro::Task<std::expected<void, QString>> waitUntilStarted();

    bool isRunning() const;
    const std::optional<ProcessEnd> &end() const { return m_end; }

    // SIGINT now; SIGTERM and SIGCONT a second later if the child still runs (a stopped child
    // acts on nothing else); SIGKILL when the stop's grace is over. All go to the child's group.
    // A child still starting is interrupted as soon as it runs. Every call interrupts again, each
    // with its own second, but the kill stays where the first request to stop put it. Once a
    // child asked to stop has ended, what it started and left running is ended behind it.
    void interrupt();
    // SIGTERM and SIGCONT now, SIGKILL when the stop's grace is over.
    void terminate();
    // Leaves a running child running on its own: its output is read and dropped until it ends,
    // and no handler hears of it again. A child asked to stop is still killed with its group when
    // the stop's grace is over.
    void release();

    // For quitting, once runs have had their chance to end: every child of this thread's engines
    // is interrupted and none of them starts one any more (a start ends at once, as a child that
    // cannot start does). Whatever awaits a child then resumes and finishes while the event loop
    // still turns, instead of staying suspended once it has stopped.
    static void stopChildrenForQuit();
    // For quitting, once the children interrupted had their grace: kills every group of ours,
    // those of children still running with everything they started, what remains of the
    // children that were stopped, the apps the workspace opened. How many processes were killed.
    static int killChildrenForQuit();
    // Children of this thread's engines that still run.
    static int runningChildren();

private:
    struct Stream
    {
        CommandOutputStream name;
        Utf8StreamDecoder decoder;
    };

    void read(Stream &stream);
    void started();
    void finished(int exitCode, int exitStatus);
    void finish(ProcessEnd end);
    void signalGroup(int signal) const;
    void terminateGroup() const;
    void killGroup() const;
    // The kill at the end of the stop's grace, set by the first request to stop.
    void armKill();
    // What is left of the stop's grace, for the group when this engine no longer follows it.
    std::chrono::milliseconds remainingGrace() const;
    void after(std::chrono::milliseconds delay, void (ProcessEngine::*step)() const);

    static QCoro::Task<> afterSleep(QPointer<ProcessEngine> engine,
                                    Sleep sleep,
                                    std::chrono::milliseconds delay,
                                    void (ProcessEngine::*step)() const);

    Command m_command;
    Handlers m_handlers;
    Sleep m_sleep;
    QProcess *m_process = nullptr;
    Stream m_standardOutput{CommandOutputStream::standardOutput, {}};
    Stream m_standardError{CommandOutputStream::standardError, {}};
    std::optional<ProcessEnd> m_end;
    // The group the child leads, from its start; kept for ending that group after the child is
    // reaped.
    std::shared_ptr<ChildGroup> m_group;
    std::optional<std::chrono::steady_clock::time_point> m_killDeadline;
    bool m_hasStarted = false;
    bool m_interruptWhenStarted = false;
    bool m_wasInterrupted = false;
};

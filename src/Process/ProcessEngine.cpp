#include "ProcessEngine.h"

#include "Platform/ChildEnvironment.h"
#include "Platform/ChildGroup.h"
#include "Platform/ChildLifetime.h"
#include "Platform/ProcessStartup.h"
#include "Platform/SoftAssert.h"
#include "Platform/UnfinishedTasks.h"

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <csignal>

namespace {

using namespace std::chrono_literals;

// The engines of a thread, for stopChildrenForQuit(): each thread quits only its own.
struct ThreadEngines
{
    QList<ProcessEngine *> engines;
    bool quitting = false;
};

ThreadEngines &threadEngines()
{
    static thread_local ThreadEngines engines;
    return engines;
}

} // namespace

ProcessEngine::ProcessEngine(Command command, Handlers handlers, Sleep sleep)
    : m_command(std::move(command))
    , m_handlers(std::move(handlers))
    , m_sleep(std::move(sleep))
{
    threadEngines().engines.append(this);
}

ProcessEngine::~ProcessEngine()
{
    threadEngines().engines.removeOne(this);
    // A QProcess that still runs kills and reaps its child when deleted, and may signal while
    // doing so: this object must not hear of it half-destroyed. What the child started goes
    // with it.
    if (m_process) {
        killGroup();
        QObject::disconnect(m_process, nullptr, this, nullptr);
        delete m_process;
    }
}

void ProcessEngine::start()
{
    if (!QS_CHECK(m_process == nullptr && !m_end))
        return;
    if (threadEngines().quitting) {
        finish(ProcessEnd::failedToStart(QStringLiteral("Quillstem is quitting.")));
        return;
    }
    m_process = new QProcess(this);
    m_process->setProgram(m_command.executableURL.toLocalFile());
    m_process->setArguments(m_command.arguments);
    m_process->setProcessEnvironment(ChildEnvironment::exactly(m_command.environment));
    if (m_command.currentDirectoryURL)
        m_process->setWorkingDirectory(m_command.currentDirectoryURL->toLocalFile());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());

    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        read(m_standardOutput);
    });
    connect(m_process, &QProcess::readyReadStandardError, this, [this] { read(m_standardError); });
    connect(m_process, &QProcess::started, this, &ProcessEngine::started);
    connect(m_process,
            &QProcess::finished,
            this,
            [this](int exitCode, QProcess::ExitStatus exitStatus) {
                finished(exitCode, int(exitStatus));
            });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(ProcessEnd::failedToStart(m_process->errorString()));
    });
    ChildLifetime::start(*m_process, QIODevice::ReadOnly);
}

QCoro::Task<std::expected<void, QString>> ProcessEngine::waitUntilStarted()
{
    if (m_hasStarted)
        co_return {};
    if (m_end)
        co_return std::unexpected(m_end->failure());
    if (!QS_CHECK(m_process != nullptr))
        co_return std::unexpected(QStringLiteral("The process was never started."));
    co_return co_await ProcessStartup::waitUntilStarted(m_process);
}

bool ProcessEngine::isRunning() const
{
    // While QProcess reports Running it has not reaped the child, so the id is still the child's.
    return !m_end && m_process && m_process->state() == QProcess::Running;
}

void ProcessEngine::read(Stream &stream)
{
    const QByteArray bytes = stream.name == CommandOutputStream::standardOutput
            ? m_process->readAllStandardOutput()
            : m_process->readAllStandardError();
    if (bytes.isEmpty())
        return;
    const QString text = stream.decoder.decode(bytes);
    if (m_handlers.output)
        m_handlers.output(stream.name, bytes, text);
}

void ProcessEngine::started()
{
    m_hasStarted = true;
    m_group = std::make_shared<ChildGroup>(m_process);
    // A stop that came while the child was starting applies now that there is a child to stop.
    if (std::exchange(m_interruptWhenStarted, false))
        interrupt();
    if (m_handlers.started)
        m_handlers.started();
}

void ProcessEngine::finished(int exitCode, int exitStatus)
{
    if (m_end)
        return;
    // The child is gone: take what its pipes hold now and never wait for a pipe that a process it
    // left behind still keeps open.
    for (Stream *stream : {&m_standardOutput, &m_standardError}) {
        const QByteArray bytes = stream->name == CommandOutputStream::standardOutput
                ? m_process->readAllStandardOutput()
                : m_process->readAllStandardError();
        const QString text = stream->decoder.decodeLast(bytes);
        if (m_handlers.output && (!bytes.isEmpty() || !text.isEmpty()))
            m_handlers.output(stream->name, bytes, text);
    }
    // A stopped build script's helpers and compilers are not left to write on behind its back.
    if (m_wasInterrupted)
        ChildLifetime::endGroup(m_group, std::min(remainingGrace(), interruptGrace));
    finish(exitStatus == QProcess::CrashExit ? ProcessEnd::killedBySignal(exitCode)
                                             : ProcessEnd::exited(exitCode));
}

void ProcessEngine::finish(ProcessEnd end)
{
    if (m_end)
        return;
    m_end = std::move(end);
    m_interruptWhenStarted = false;
    if (m_handlers.ended)
        m_handlers.ended(*m_end);
}

void ProcessEngine::interrupt()
{
    if (m_end)
        return;
    if (!isRunning()) {
        if (!m_hasStarted)
            m_interruptWhenStarted = true;
        return;
    }
    m_wasInterrupted = true;
    signalGroup(SIGINT);
    after(interruptGrace, &ProcessEngine::terminateGroup);
    armKill();
}

void ProcessEngine::terminate()
{
    if (!isRunning())
        return;
    m_wasInterrupted = true;
    terminateGroup();
    armKill();
}

void ProcessEngine::armKill()
{
    if (m_killDeadline)
        return;
    m_killDeadline = std::chrono::steady_clock::now() + stopGrace;
    // Always a timer of this object, never the injected sleep: the grace outlasts a quit, which
    // must leave nothing suspended behind it.
    QTimer::singleShot(stopGrace, this, [this] { killGroup(); });
}

std::chrono::milliseconds ProcessEngine::remainingGrace() const
{
    if (!m_killDeadline)
        return stopGrace;
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
            *m_killDeadline - std::chrono::steady_clock::now());
    return std::max(remaining, 0ms);
}

void ProcessEngine::after(std::chrono::milliseconds delay, void (ProcessEngine::*step)() const)
{
    if (m_sleep) {
        afterSleep(QPointer<ProcessEngine>(this), m_sleep, delay, step);
        return;
    }
    // A timer owned by this object rather than a waiting coroutine: when the application quits
    // within the grace, nothing is left suspended behind it.
    QTimer::singleShot(delay, this, [this, step] { (this->*step)(); });
}

QCoro::Task<> ProcessEngine::afterSleep(QPointer<ProcessEngine> engine,
                                        Sleep sleep,
                                        std::chrono::milliseconds delay,
                                        void (ProcessEngine::*step)() const)
{
    // Ends within its delay whatever happens to the child, and at once when a quit wakes the
    // sleeps of a run (PendingSleeps): the quit waits for it rather than leave it suspended.
    const UnfinishedTasks::Scope unfinished;
    co_await sleep(delay);
    if (engine)
        (engine->*step)();
}

void ProcessEngine::stopChildrenForQuit()
{
    ThreadEngines &own = threadEngines();
    own.quitting = true;
    // A handler may end another engine: interrupt from a copy.
    const QList<ProcessEngine *> engines = own.engines;
    for (ProcessEngine *engine : engines) {
        if (own.engines.contains(engine))
            engine->interrupt();
    }
}

int ProcessEngine::killChildrenForQuit()
{
    return ChildLifetime::killGroupsForQuit();
}

int ProcessEngine::runningChildren()
{
    const QList<ProcessEngine *> &engines = threadEngines().engines;
    return int(std::ranges::count_if(
            engines, [](const ProcessEngine *engine) { return engine->isRunning(); }));
}

void ProcessEngine::signalGroup(int signal) const
{
    if (isRunning())
        m_group->signal(signal);
}

void ProcessEngine::terminateGroup() const
{
    if (isRunning())
        m_group->terminate();
}

void ProcessEngine::killGroup() const
{
    signalGroup(SIGKILL);
}

void ProcessEngine::release()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // Still asked to stop: its group is ended when the grace is over, without this engine.
    if (m_wasInterrupted)
        ChildLifetime::endGroup(m_group, remainingGrace());
    QProcess *const process = std::exchange(m_process, nullptr);
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    // Parented to the application, so that a quit still ends it.
    process->setParent(QCoreApplication::instance());
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process] {
        process->readAllStandardOutput();
    });
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process] {
        process->readAllStandardError();
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->readAllStandardOutput();
    process->readAllStandardError();
}

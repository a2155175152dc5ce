#include "ProcessExecution.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <signal.h>

namespace {

using namespace std::chrono_literals;

// Names a child could not receive as given: "A=B" would set A, and NUL would cut the entry short.
bool isPassableVariable(const QString &name, const QString &value)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('=')) && !name.contains(QChar(0))
            && !value.contains(QChar(0));
}

QProcessEnvironment processEnvironment(const QMap<QString, QString> &environment)
{
    QProcessEnvironment result; // empty: nothing is inherited beyond the command's map
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (isPassableVariable(it.key(), it.value()))
            result.insert(it.key(), it.value());
    }
    return result;
}

} // namespace

ProcessExecution::ProcessExecution(Command command,
                                   ProcessRunning::OutputHandler onOutput,
                                   ProcessRunning::LaunchHandler onLaunch,
                                   ProcessRunner::Sleep sleep,
                                   ProcessRunner::OutputLimits limits)
    : m_command(std::move(command))
    , m_onOutput(std::move(onOutput))
    , m_onLaunch(std::move(onLaunch))
    , m_sleep(std::move(sleep))
    , m_limits(limits)
{ }

ProcessExecution::~ProcessExecution()
{
    // A QProcess that still runs kills and reaps its child when deleted, and may signal while
    // doing so: this object must not hear of it half-destroyed.
    if (m_process) {
        QObject::disconnect(m_process, nullptr, this, nullptr);
        delete m_process;
    }
}

ProcessExecution::Awaiter ProcessExecution::start()
{
    launch();
    return Awaiter{this};
}

void ProcessExecution::launch()
{
    if (m_isCancelled) {
        deliver(std::unexpected(CommandRunnerError::cancelled(m_command)));
        return;
    }

    m_process = new QProcess(this);
    m_process->setProgram(m_command.executableURL.toLocalFile());
    m_process->setArguments(m_command.arguments);
    m_process->setProcessEnvironment(processEnvironment(m_command.environment));
    if (m_command.currentDirectoryURL)
        m_process->setWorkingDirectory(m_command.currentDirectoryURL->toLocalFile());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setInputChannelMode(QProcess::ForwardedInputChannel);

    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        readAvailable(m_standardOutput);
    });
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        readAvailable(m_standardError);
    });
    connect(m_process, &QProcess::started, this, &ProcessExecution::started);
    connect(m_process, &QProcess::finished, this, [this](int exitCode) { finish(exitCode); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(CommandRunnerError::unableToLaunch(m_command, m_process->errorString()));
    });
    m_process->start(QIODevice::ReadOnly);
}

void ProcessExecution::started()
{
    // A stop that came while the child was starting applies now that there is a child to stop.
    if (m_isCancelled)
        interrupt();
    m_didReportLaunch = true;
    if (m_onLaunch)
        m_onLaunch();
}

void ProcessExecution::readAvailable(Stream &stream)
{
    const QByteArray chunk = stream.name == CommandOutputStream::standardOutput
            ? m_process->readAllStandardOutput()
            : m_process->readAllStandardError();
    appendOutput(stream, chunk);
}

void ProcessExecution::appendOutput(Stream &stream, const QByteArray &chunk)
{
    if (chunk.isEmpty() || m_outputOverflowed)
        return;
    stream.totalBytes += chunk.size();

    if (m_onOutput) {
        stream.kept.append(chunk);
        const QString text = stream.decoder.decode(chunk);
        if (!text.isEmpty())
            m_onOutput(stream.name, text);
        return;
    }

    if (stream.totalBytes > m_limits.collected) {
        // Nothing could parse this much; stop the child instead of holding it all.
        m_outputOverflowed = true;
        m_standardOutput.data.clear();
        m_standardError.data.clear();
        interrupt();
        return;
    }
    stream.data.append(chunk);
}

void ProcessExecution::finish(int terminationStatus)
{
    if (m_isFinished)
        return;
    // QProcess has already taken what the pipes held when the child ended; whatever a process
    // left behind still writes is not waited for, or a command would never end.
    readAvailable(m_standardOutput);
    readAvailable(m_standardError);
    for (Stream *stream : {&m_standardOutput, &m_standardError}) {
        if (m_onOutput && !m_outputOverflowed && stream->decoder.hasPendingBytes())
            m_onOutput(stream->name, QString(QChar::ReplacementCharacter));
    }

    if (m_isCancelled)
        fail(CommandRunnerError::cancelled(m_command));
    else if (m_outputOverflowed)
        fail(CommandRunnerError::outputTooLarge(m_command, m_limits.collected));
    else
        deliver(CommandResult{m_command,
                              terminationStatus,
                              decodedResultText(m_standardOutput),
                              decodedResultText(m_standardError)});
}

void ProcessExecution::fail(CommandRunnerError error)
{
    if (m_isFinished)
        return;
    deliver(std::unexpected(std::move(error)));
}

void ProcessExecution::deliver(Result result)
{
    m_isFinished = true;
    m_result.emplace(std::move(result));
    if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {})) {
        // Resume from the event loop, not from inside QProcess's own signal: the run may delete
        // this object and its QProcess as soon as it resumes.
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }
}

void ProcessExecution::cancel()
{
    m_isCancelled = true;
    if (m_process && m_process->state() == QProcess::Running)
        interrupt();
}

void ProcessExecution::interrupt()
{
    signalChild(SIGINT);
    terminateIfStillRunning(QPointer<ProcessExecution>(this), m_sleep);
}

void ProcessExecution::signalChild(int signal)
{
    // While QProcess reports Running it has not reaped the child, so the id is still its own.
    if (m_process && m_process->state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_process->processId()), signal);
}

QCoro::Task<> ProcessExecution::terminateIfStillRunning(QPointer<ProcessExecution> execution,
                                                        ProcessRunner::Sleep sleep)
{
    co_await sleep(1s);
    if (execution)
        execution->signalChild(SIGTERM);
}

QString ProcessExecution::decodedResultText(const Stream &stream) const
{
    return m_onOutput ? stream.kept.text() : QString::fromUtf8(stream.data);
}

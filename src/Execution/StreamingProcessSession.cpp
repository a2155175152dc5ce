#include "StreamingProcessSession.h"

#include "Platform/ChildEnvironment.h"
#include "Platform/ProcessStartup.h"
#include "Platform/SoftAssert.h"

#include <QCoreApplication>
#include <QProcess>

#include <signal.h>

namespace {

using namespace std::chrono_literals;

constexpr auto earlyFailureWindow = 350ms;
constexpr auto confirmationPollInterval = 50ms;
constexpr auto interruptGracePeriod = 1s;

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QStringView trimmedOfSpacesAndTabs(QStringView text)
{
    const auto isBlank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// A child that is dropped while it still runs keeps running on its own: its output is read and
// thrown away until it ends, then the process object goes.
void releaseRunningChild(QProcess *process)
{
    QObject::disconnect(process, nullptr, nullptr, nullptr);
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

} // namespace

StreamingProcessSession::StreamingProcessSession(Command command,
                                                 OutputHandler onOutput,
                                                 ExecutionClock clock)
    : m_command(std::move(command))
    , m_onOutput(std::move(onOutput))
    , m_clock(std::move(clock))
{ }

StreamingProcessSession::~StreamingProcessSession()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        releaseRunningChild(m_process);
    else
        delete m_process;
}

QCoro::Task<StreamingProcessSession::StartResult> StreamingProcessSession::start(
        Command command, OutputHandler onOutput, ExecutionClock clock, std::stop_token stopToken)
{
    auto session = std::make_shared<StreamingProcessSession>(
            std::move(command), std::move(onOutput), clock);
    if (auto launched = co_await session->launch(); !launched)
        co_return std::unexpected(std::move(launched.error()));

    co_await clock.sleep(earlyFailureWindow);
    if (stopToken.stop_requested()) {
        if (!session->hasEnded()) {
            session->requestStop();
            co_await session->waitForExit();
        }
        co_return std::unexpected(ExecutionError::cancelled());
    }

    if (const auto &ended = session->m_end.termination();
        ended && ended->terminationStatus.value_or(0) != 0) {
        co_return std::unexpected(ExecutionError{
                CommandRunnerError::nonZeroExit(CommandResult{session->m_command,
                                                              *ended->terminationStatus,
                                                              ended->standardOutput,
                                                              ended->standardError})});
    }
    co_return session;
}

QCoro::Task<std::expected<void, ExecutionError>> StreamingProcessSession::launch()
{
    if (!QS_CHECK(m_process == nullptr))
        co_return std::unexpected(ExecutionError{
                CommandRunnerError::unableToLaunch(m_command, QStringLiteral("already launched"))});

    m_process = new QProcess;
    m_process->setProgram(m_command.executableURL.toLocalFile());
    m_process->setArguments(m_command.arguments);
    m_process->setProcessEnvironment(ChildEnvironment::exactly(m_command.environment));
    if (m_command.currentDirectoryURL)
        m_process->setWorkingDirectory(m_command.currentDirectoryURL->toLocalFile());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());

    QObject::connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        appendChunk(m_standardOutput, m_process->readAllStandardOutput(), false);
    });
    QObject::connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        appendChunk(m_standardError, m_process->readAllStandardError(), false);
    });
    // The end is handled as a task of its own, dropped when the session is gone.
    QObject::connect(m_process, &QProcess::finished, this, [this](int status) {
        QMetaObject::invokeMethod(
                this, [this, status] { end(status); }, Qt::QueuedConnection);
    });

    const QPointer<StreamingProcessSession> self(this);
    const Command command = m_command;
    QPointer<QProcess> process = m_process;
    process->start(QIODevice::ReadOnly);
    const auto started = co_await ProcessStartup::waitUntilStarted(process);
    if (!started) {
        if (self && process)
            QObject::disconnect(process, nullptr, this, nullptr);
        co_return std::unexpected(
                ExecutionError{CommandRunnerError::unableToLaunch(command, started.error())});
    }
    co_return {};
}

QString StreamingProcessSession::currentOutput() const
{
    return QString::fromUtf8(m_standardOutput.kept.bytes() + m_standardError.kept.bytes());
}

bool StreamingProcessSession::isChildRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void StreamingProcessSession::signalChild(int signal) const
{
    // While QProcess reports Running it has not reaped the child, so the id is still the child's.
    if (isChildRunning())
        ::kill(static_cast<pid_t>(m_process->processId()), signal);
}

void StreamingProcessSession::appendChunk(Stream &stream, const QByteArray &bytes, bool isLast)
{
    if (bytes.isEmpty() && !isLast)
        return;
    stream.kept.append(bytes);
    if (!m_onOutput)
        return;
    QString text = stream.decoder.decode(bytes);
    if (isLast && stream.decoder.hasPendingBytes())
        text += QChar(QChar::ReplacementCharacter);
    m_onOutput(stream.name, text);
}

void StreamingProcessSession::end(int terminationStatus)
{
    if (m_end.hasEnded())
        return;
    QObject::disconnect(m_process, &QProcess::readyReadStandardOutput, this, nullptr);
    QObject::disconnect(m_process, &QProcess::readyReadStandardError, this, nullptr);
    // The child is gone; take what its pipes hold now and never wait for a pipe that a process it
    // left behind still keeps open.
    appendChunk(m_standardOutput, m_process->readAllStandardOutput(), true);
    appendChunk(m_standardError, m_process->readAllStandardError(), true);
    m_end.end(ExecutionTermination{
            terminationStatus, m_standardOutput.kept.text(), m_standardError.kept.text()});
}

void StreamingProcessSession::requestStop()
{
    if (m_end.hasEnded() || !isChildRunning())
        return;
    signalChild(SIGINT);
    terminateAfterInterrupt(QPointer<StreamingProcessSession>(this), m_clock);
}

QCoro::Task<> StreamingProcessSession::terminateAfterInterrupt(
        QPointer<StreamingProcessSession> session, ExecutionClock clock)
{
    co_await clock.sleep(interruptGracePeriod);
    if (session && !session->m_end.hasEnded())
        session->signalChild(SIGTERM);
}

QCoro::Task<> StreamingProcessSession::stop()
{
    if (m_end.hasEnded())
        co_return;
    requestStop();
    co_await m_end.wait();
}

QCoro::Task<> StreamingProcessSession::forceStop()
{
    if (!m_end.hasEnded())
        signalChild(SIGTERM);
    co_return;
}

QCoro::Task<ExecutionTermination> StreamingProcessSession::waitForExit()
{
    return m_end.wait();
}

QCoro::Task<std::expected<void, ExecutionError>> StreamingProcessSession::waitForExpectedOutput(
        QString expectedOutput, std::chrono::milliseconds timeout, std::stop_token stopToken)
{
    const QPointer<StreamingProcessSession> self(this);
    const ExecutionClock clock = m_clock;
    const Command command = m_command;
    const std::chrono::nanoseconds deadline = clock.now() + timeout;
    for (;;) {
        if (stopToken.stop_requested() || !self)
            co_return std::unexpected(ExecutionError::cancelled());
        // The output comes first: a child that confirmed and then ended still confirmed.
        if (currentOutput().contains(expectedOutput))
            co_return {};
        if (const auto &ended = m_end.termination()) {
            co_return std::unexpected(
                    ExecutionError{StreamingProcessSessionError::exitedBeforeExpectedOutput(
                            command, expectedOutput, *ended)});
        }
        if (clock.now() >= deadline) {
            co_return std::unexpected(
                    ExecutionError{StreamingProcessSessionError::timedOutWaitingForExpectedOutput(
                            command, expectedOutput)});
        }
        co_await clock.sleep(confirmationPollInterval);
    }
}

void StreamingProcessSession::recordLaunchedProcessIdentifier(const QString &bundleIdentifier)
{
    if (m_processIdentifier)
        return;
    m_processIdentifier = launchedProcessIdentifier(currentOutput(), bundleIdentifier);
}

std::optional<qint32> StreamingProcessSession::launchedProcessIdentifier(
        const QString &output, const QString &bundleIdentifier)
{
    const QString marker = bundleIdentifier + QLatin1Char(':');
    QStringView rest(output);
    while (!rest.isEmpty()) {
        qsizetype lineEnd = 0;
        while (lineEnd < rest.size() && !isLineBreak(rest[lineEnd]))
            ++lineEnd;
        const QStringView line = rest.first(lineEnd);
        rest = rest.sliced(std::min(lineEnd + 1, rest.size()));

        const qsizetype found = line.indexOf(marker);
        if (found < 0)
            continue;
        const QStringView after = trimmedOfSpacesAndTabs(line.sliced(found + marker.size()));
        qsizetype digits = 0;
        while (digits < after.size() && after[digits].isDigit())
            ++digits;
        bool isNumber = false;
        const qint32 value = after.first(digits).toInt(&isNumber, 10);
        if (digits > 0 && isNumber)
            return value;
    }
    return std::nullopt;
}

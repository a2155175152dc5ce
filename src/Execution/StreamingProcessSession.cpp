/*
 * Runs a launch command as a ProcessEngine child of the session, keeping its standard output and
 * error and passing each text chunk on through the output handler. The engine's end callback
 * closes the end latch with the text kept so far. start() builds the session, launches it, waits
 * the early-failure window and turns a quick non-zero exit into an error. Callers then wait on the
 * latch, poll the kept output for a confirmation, or read the launched pid from it. Stop requests
 * reach the engine only while it runs and the latch is open.
 */
#include "StreamingProcessSession.h"

#include "Platform/SoftAssert.h"
#include "Process/ProcessEngine.h"

namespace {

using namespace std::chrono_literals;

// How long start() waits before treating the child as not having failed at once.
constexpr auto earlyFailureWindow = 350ms;
// Pause between output checks in waitForExpectedOutput().
constexpr auto confirmationPollInterval = 50ms;

// LF, VT, FF, CR, NEL and the Unicode line and paragraph separators all end a line, so a CR LF
// pair leaves an empty line between them, which the pid search simply skips.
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

// Only spaces and tabs count; any other leading character leaves no digits to read.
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

} // namespace

StreamingProcessSession::StreamingProcessSession(Command command,
                                                 OutputHandler onOutput,
                                                 ExecutionClock clock)
    : m_command(std::move(command))
    , m_onOutput(std::move(onOutput))
    , m_clock(std::move(clock))
{ }

// QPointer is null when the engine was never made or is already gone, so release() is only called
// on a live engine.
StreamingProcessSession::~StreamingProcessSession()
{
    if (m_engine)
        m_engine->release();
}

QCoro::Task<StreamingProcessSession::StartResult> StreamingProcessSession::start(
        Command command, OutputHandler onOutput, ExecutionClock clock, std::stop_token stopToken)
{
    // The clock is copied rather than moved, because start() still sleeps on it below.
    auto session = std::make_shared<StreamingProcessSession>(
            std::move(command), std::move(onOutput), clock);
    // A launch failure returns at once, without waiting the early-failure window.
    if (auto launched = co_await session->launch(); !launched)
        co_return std::unexpected(std::move(launched.error()));

    // Waiting here lets a child that fails at once be reported as a start error with its output,
    // rather than as a session that ends later.
    co_await clock.sleep(earlyFailureWindow);
    // The child is stopped and waited for, so no child outlives a cancelled start.
    if (stopToken.stop_requested()) {
        if (!session->hasEnded()) {
            session->requestStop();
            co_await session->waitForExit();
        }
        co_return std::unexpected(ExecutionError::cancelled());
    }

    // A missing status counts as 0, so only a known non-zero status fails; e.g. status 1 gives
    // nonZeroExit with both texts and the signal, while status 0 or a child still running gives
    // the session.
    if (const auto &ended = session->m_end.termination();
        ended && ended->terminationStatus.value_or(0) != 0) {
        co_return std::unexpected(ExecutionError{
                CommandRunnerError::nonZeroExit(CommandResult{session->m_command,
                                                              *ended->terminationStatus,
                                                              ended->standardOutput,
                                                              ended->standardError,
                                                              ended->endingSignal})});
    }
    co_return session;
}

QCoro::Task<std::expected<void, ExecutionError>> StreamingProcessSession::launch()
{
    // A second launch returns unableToLaunch instead of starting another child.
    if (!QS_CHECK(m_engine.isNull()))
        co_return std::unexpected(ExecutionError{
                CommandRunnerError::unableToLaunch(m_command, QStringLiteral("already launched"))});

    const QPointer<StreamingProcessSession> self(this);
    // Copied so that the error built after the await below does not read the member.
    const Command command = m_command;
    // The output handler feeds keep() and the end handler feeds end(); the first handler slot is
    // left empty.
    const QPointer<ProcessEngine> engine
            = new ProcessEngine(m_command,
                                ProcessEngine::Handlers{
                                        {},
                                        [this](CommandOutputStream stream,
                                               const QByteArray &bytes,
                                               const QString &text) { keep(stream, bytes, text); },
                                        [this](const ProcessEnd &ended) { end(ended); },
                                },
                                m_clock.sleep);
    engine->setParent(this);
    m_engine = engine;
    engine->start();
    // Waits only for the child to start, not for it to end; a failure carries the engine's reason
    // text.
    const auto started = co_await engine->waitUntilStarted();
    if (!started) {
        co_return std::unexpected(
                ExecutionError{CommandRunnerError::unableToLaunch(command, started.error())});
    }
    co_return {};
}

QString StreamingProcessSession::currentOutput() const
{
    // The bytes are joined before decoding, so standard error always follows all of standard
    // output, whatever order the chunks arrived in.
    return QString::fromUtf8(m_standardOutput.bytes() + m_standardError.bytes());
}

void StreamingProcessSession::keep(CommandOutputStream stream,
                                   const QByteArray &bytes,
                                   const QString &text)
{
    (stream == CommandOutputStream::standardOutput ? m_standardOutput : m_standardError)
            .append(bytes);
    if (m_onOutput && !text.isEmpty())
        m_onOutput(stream, text);
}

void StreamingProcessSession::end(const ProcessEnd &ended)
{
    // A child that never started has no end of its own: launch() reports it.
    if (!ended.hasStarted())
        return;
    // The termination holds the text kept up to this point.
    m_end.end(ExecutionTermination{ended.terminationStatus(),
                                   m_standardOutput.text(),
                                   m_standardError.text(),
                                   ended.endingSignal()});
}

void StreamingProcessSession::requestStop()
{
    // Does nothing once the end is latched, or when the engine is gone or not running, so repeated
    // calls are allowed.
    if (!m_end.hasEnded() && m_engine && m_engine->isRunning())
        m_engine->interrupt();
}

QCoro::Task<> StreamingProcessSession::stop()
{
    // Returns at once for an ended session; otherwise it waits on the latch, which only end()
    // closes.
    if (m_end.hasEnded())
        co_return;
    requestStop();
    co_await m_end.wait();
}

QCoro::Task<> StreamingProcessSession::forceStop()
{
    // Unlike stop(), this does not wait for the end.
    if (!m_end.hasEnded() && m_engine)
        m_engine->terminate();
    co_return;
}

QCoro::Task<ExecutionTermination> StreamingProcessSession::waitForExit()
{
    return m_end.wait();
}

QCoro::Task<std::expected<void, ExecutionError>> StreamingProcessSession::waitForExpectedOutput(
        QString expectedOutput, std::chrono::milliseconds timeout, std::stop_token stopToken)
{
    // self turns null if the session is destroyed while suspended in the sleep below, and the loop
    // then ends as cancelled before it touches any member.
    const QPointer<StreamingProcessSession> self(this);
    const ExecutionClock clock = m_clock;
    const Command command = m_command;
    // E.g. now at 10 s with a 5000 ms timeout gives a deadline of 15 s; the last check is the
    // first poll at or after it.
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
        // The deadline is checked after the output and the end, so output that arrived during the
        // last sleep still counts.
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
    // Only the first pid read is kept; until one is found, each call searches the whole output
    // again.
    if (m_processIdentifier)
        return;
    m_processIdentifier = launchedProcessIdentifier(currentOutput(), bundleIdentifier);
}

// Returns the digits after the first "<bundle>:" marker that has any; e.g. "com.example.app: 4321"
// gives 4321, while "com.example.app: pending" is skipped and the search goes on to the next line.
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
        // min keeps the slice in range when the last line has no break after it.
        rest = rest.sliced(std::min(lineEnd + 1, rest.size()));

        // Only the first marker on a line is tried.
        const qsizetype found = line.indexOf(marker);
        if (found < 0)
            continue;
        const QStringView after = trimmedOfSpacesAndTabs(line.sliced(found + marker.size()));
        qsizetype digits = 0;
        while (digits < after.size() && after[digits].isDigit())
            ++digits;
        bool isNumber = false;
        // toInt fails for a digit run too long for qint32, e.g. "99999999999", and that line is
        // then skipped like one without digits.
        const qint32 value = after.first(digits).toInt(&isNumber, 10);
        if (digits > 0 && isNumber)
            return value;
    }
    return std::nullopt;
}

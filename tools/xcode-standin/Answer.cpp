/*
 * Gathers the test knobs for one query and plays the answer they call for. Knobs come first from
 * the root state's "answers" and then from a side file, whose keys overwrite the root's one by
 * one. prepare runs the knobs that act before any output (signal handlers, the background holder,
 * early output, a delay). play calls prepare, then writes either the replaced answer or the
 * generated one. Both streams go out from play, so prepare's early output always comes first.
 */
#include "Answer.h"

#include "Invocation.h"
#include "SignalLog.h"
#include "StandinFiles.h"

#include <QDir>
#include <QJsonValue>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Set in installSignalKnobs before onInterruptExit can be installed, and read only inside that
// handler.
int s_interruptExitStatus = 0;

extern "C" void onInterruptIgnored(int)
{
    SignalLog::write("INT\n", 4);
}

// _exit from a handler skips exit handlers and the flushing of stdio buffers.
extern "C" void onInterruptExit(int)
{
    SignalLog::write("INT\n", 4);
    ::_exit(s_interruptExitStatus);
}

// The log line is written, then the default action is restored and the signal raised again, so the
// process still dies by SIGTERM and its waiter sees a signalled end, just as it would with no log.
extern "C" void onTerminate(int)
{
    SignalLog::write("TERM\n", 5);
    ::signal(SIGTERM, SIG_DFL);
    ::raise(SIGTERM);
}

// The SIGTERM handler is installed only when a log is named. A later "terminate": "ignore"
// replaces it with SIG_IGN, so ignoring wins over logging. An "interrupt" value other than
// "ignore" or "exit" leaves SIGINT as it was.
void installSignalKnobs(const QJsonObject &knobs)
{
    const QString log = knobs.value(QLatin1String("signalLog")).toString();
    if (!log.isEmpty()) {
        SignalLog::open(log);
        ::signal(SIGTERM, onTerminate);
    }
    const QString interrupt = knobs.value(QLatin1String("interrupt")).toString();
    s_interruptExitStatus = knobs.value(QLatin1String("interruptExitStatus")).toInt(0);
    if (interrupt == QLatin1String("ignore"))
        ::signal(SIGINT, SignalLog::isOpen() ? onInterruptIgnored : SIG_IGN);
    else if (interrupt == QLatin1String("exit"))
        ::signal(SIGINT, onInterruptExit);
    if (knobs.value(QLatin1String("terminate")).toString() == QLatin1String("ignore"))
        ::signal(SIGTERM, SIG_IGN);
}

// nanosleep writes the time still left back into `left`, so a sleep cut short by a signal resumes
// for the rest instead of starting over; 1500 ms becomes 1 s and 500000000 ns.
void sleepFor(int milliseconds)
{
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) { }
}

// A process that keeps the tool's output pipes open after the tool itself has exited, as a
// daemon started by a build script does.
void leaveBackgroundHolder(int milliseconds)
{
    // The parent returns and goes on, and so does a failed fork (-1); only the child stays to hold
    // the pipes.
    const pid_t pid = ::fork();
    if (pid != 0)
        return;
    ::setsid();
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // With no events requested, poll still reports errors and hang-ups, so the child ends when a
    // reader goes or when the time runs out.
    pollfd fds[2] = {{STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    // Only errors are asked for: a pipe reports one when its reader has gone.
    ::poll(fds, 2, milliseconds);
    ::_exit(0);
}

} // namespace

Answer::Answer(const QString &query,
               const QJsonObject &rootState,
               const QString &rootFolder,
               const QJsonObject &sideFile,
               const QString &sideFolder)
{
    // A missing "answers" object or query gives an empty object, which merges nothing.
    merge(rootState.value(QLatin1String("answers")).toObject().value(query).toObject(), rootFolder);
    merge(sideFile.value(QLatin1String("answers")).toObject().value(query).toObject(), sideFolder);
}

void Answer::merge(const QJsonObject &knobs, const QString &folder)
{
    for (auto it = knobs.begin(); it != knobs.end(); ++it) {
        QJsonValue value = it.value();
        // Relative paths are resolved against the folder of the file that names them, so a
        // recording named in the side file is looked up beside it; absolute paths stay as they
        // are.
        if (it.key() == QLatin1String("standardOutputFile")
            || it.key() == QLatin1String("signalLog"))
            value = QDir(folder).absoluteFilePath(value.toString());
        m_knobs.insert(it.key(), value);
    }
}

// The order matters: signal knobs come first, and the holder is forked before anything is written
// so that it inherits the pipes. Early output is written before the delay.
void Answer::prepare() const
{
    installSignalKnobs(m_knobs);
    if (m_knobs.value(QLatin1String("backgroundHolder")).toBool())
        leaveBackgroundHolder(
                m_knobs.value(QLatin1String("backgroundHolderMilliseconds")).toInt(60000));
    if (const QString early = m_knobs.value(QLatin1String("earlyOutput")).toString();
        !early.isEmpty())
        Output::standardOutput(early.toUtf8());
    if (const int delay = m_knobs.value(QLatin1String("delayMilliseconds")).toInt(0); delay > 0)
        sleepFor(delay);
}

// The presence of a key is enough, even with an empty value; any one of the four replaces the
// whole generated answer.
bool Answer::replacesAnswer() const
{
    return m_knobs.contains(QLatin1String("standardOutput"))
            || m_knobs.contains(QLatin1String("standardOutputFile"))
            || m_knobs.contains(QLatin1String("standardError"))
            || m_knobs.contains(QLatin1String("exitStatus"));
}

int Answer::play(const std::function<GeneratedAnswer()> &generate) const
{
    prepare();
    GeneratedAnswer answer;
    if (replacesAnswer()) {
        // A missing standardOutput gives empty bytes; a non-empty standardOutputFile then replaces
        // them with the recording.
        answer.standardOutput = m_knobs.value(QLatin1String("standardOutput")).toString().toUtf8();
        if (const QString file = m_knobs.value(QLatin1String("standardOutputFile")).toString();
            !file.isEmpty()) {
            auto recorded = OwnFiles::read(file, StandinFiles::maximumRecordingSize);
            // On failure the recording's path and reason go to the error stream with status 70.
            // Whatever prepare has already written stays written.
            if (!recorded)
                return Output::error(QStringLiteral("xcode-standin"),
                                     QStringLiteral("cannot read the recorded answer %1: %2")
                                             .arg(file, recorded.error().description()),
                                     70);
            answer.standardOutput = std::move(*recorded);
        }
        answer.standardError = m_knobs.value(QLatin1String("standardError")).toString().toUtf8();
        answer.exitStatus = m_knobs.value(QLatin1String("exitStatus")).toInt(0);
    } else {
        answer = generate();
    }
    // Standard output is written before standard error.
    Output::standardOutput(answer.standardOutput);
    Output::standardError(answer.standardError);
    return answer.exitStatus;
}

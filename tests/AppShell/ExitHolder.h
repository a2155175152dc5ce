#pragma once

#include "support/TestBounds.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

// Holds one process at the threshold of its end: once it has been killed it neither runs on nor
// becomes a zombie, but stays a live member of its process group, until the test releases it.
// How long a killed process takes to die is otherwise the machine's business (a process that
// holds much memory takes longer to free, and a busy machine frees it more slowly still); held
// here, it is exactly as long as the test says, on any machine.
//
// A tracer of the test's own, outside everything the application started, asks the kernel to stop
// the process as it exits (ptrace's exit event, which a SIGKILL reaches too); every other stop is
// let go with its signal, so the process acts on its signals as it would untraced. Closing the
// tracer's input releases the process, and so does the tracer's end, however it comes.
class ExitHolder
{
public:
    explicit ExitHolder(qint64 processIdentifier)
    {
        m_tracer.setProgram(QStringLiteral("python3"));
        m_tracer.setArguments({QStringLiteral("-c"),
                               QString::fromLatin1(script),
                               QString::number(processIdentifier)});
        m_tracer.setProcessChannelMode(QProcess::MergedChannels);
        m_tracer.start();
    }
    ~ExitHolder()
    {
        release();
        if (!m_tracer.waitForFinished(QuillstemTest::hangBoundMs(5000)))
            m_tracer.kill();
    }
    ExitHolder(const ExitHolder &) = delete;
    ExitHolder &operator=(const ExitHolder &) = delete;

    // Whether the tracer follows the process; otherwise `refusal()` says why.
    bool attach() { return waitForLine("attached"); }
    // Whether the process has been killed and is held at its end.
    bool isHolding() { return waitForLine("holding"); }
    QString refusal() const { return QString::fromUtf8(m_said).trimmed(); }

    void release()
    {
        if (m_tracer.state() == QProcess::Running)
            m_tracer.closeWriteChannel();
    }

private:
    bool waitForLine(const QByteArray &line)
    {
        const QDeadlineTimer deadline(QuillstemTest::hangBoundMs(10000));
        while (!m_said.split('\n').contains(line)) {
            if (m_tracer.state() == QProcess::NotRunning || deadline.hasExpired()
                || !m_tracer.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                break;
            m_said += m_tracer.readAll();
        }
        m_said += m_tracer.readAll();
        return m_said.split('\n').contains(line);
    }

    static constexpr const char *script = R"(
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
libc.ptrace.restype = ctypes.c_long
PTRACE_CONT, PTRACE_SEIZE, PTRACE_O_TRACEEXIT, PTRACE_EVENT_EXIT = 7, 0x4206, 0x40, 6
pid = int(sys.argv[1])
if libc.ptrace(PTRACE_SEIZE, pid, None, PTRACE_O_TRACEEXIT) != 0:
    print("the kernel refused to trace", pid, ":", os.strerror(ctypes.get_errno()), flush=True)
    sys.exit(1)
print("attached", flush=True)
while True:
    _, status = os.waitpid(pid, 0x40000000)
    if not os.WIFSTOPPED(status):
        print("ended untraced", flush=True)
        sys.exit(1)
    if status >> 16 == PTRACE_EVENT_EXIT:
        break
    libc.ptrace(PTRACE_CONT, pid, None, os.WSTOPSIG(status) if status >> 16 == 0 else 0)
print("holding", flush=True)
sys.stdin.read()
)";

    QProcess m_tracer;
    QByteArray m_said;
};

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
// A tracer of the test's own (exit-holder), outside everything the application started, asks the
// kernel to stop the process as it exits (ptrace's exit event, which a SIGKILL reaches too); every
// other stop is let go with its signal. Closing the tracer's input releases the process, and so
// does the tracer's end, however it comes.
class ExitHolder
{
public:
    // The program the row's build starts as its helper: it blocks every signal it can and writes
    // its pid to `file`.
    static QString memberCommand(const QString &file)
    {
        return QStringLiteral("'%1' member '%2'").arg(QStringLiteral(QUILLSTEM_EXIT_HOLDER), file);
    }

    explicit ExitHolder(qint64 processIdentifier)
    {
        m_tracer.setProgram(QStringLiteral(QUILLSTEM_EXIT_HOLDER));
        m_tracer.setArguments({QStringLiteral("trace"), QString::number(processIdentifier)});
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

    // Whether the tracer follows the process; otherwise `said()` says why.
    bool attach() { return waitForLine("attached"); }
    // Whether the process has been killed and is held at its end.
    bool isHolding() { return waitForLine("holding"); }
    QString said() const { return QString::fromUtf8(m_said).trimmed(); }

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

    QProcess m_tracer;
    QByteArray m_said;
};

#pragma once

#include <QString>

#include <optional>

// How a child ended: it exited with a status, a signal ended it, or it never started. Each run
// of the process engine has exactly one.
class ProcessEnd
{
public:
    enum class Kind {
        exited,
        killedBySignal,
        failedToStart,
    };

    static ProcessEnd exited(int status) { return ProcessEnd(Kind::exited, status, {}); }
    static ProcessEnd killedBySignal(int signal)
    {
        return ProcessEnd(Kind::killedBySignal, signal, {});
    }
    static ProcessEnd failedToStart(QString reason)
    {
        return ProcessEnd(Kind::failedToStart, 0, std::move(reason));
    }

    Kind kind() const { return m_kind; }
    bool hasStarted() const { return m_kind != Kind::failedToStart; }
    // The status of a child that exited; 0 otherwise.
    int exitStatus() const { return m_kind == Kind::exited ? m_code : 0; }
    // The signal that ended the child; 0 otherwise.
    int signal() const { return m_kind == Kind::killedBySignal ? m_code : 0; }
    std::optional<int> endingSignal() const
    {
        return m_kind == Kind::killedBySignal ? std::optional(m_code) : std::nullopt;
    }
    // The platform's reason for a child that never started.
    const QString &failure() const { return m_failure; }
    // The one number our records and messages carry for a child that ran: the exit
    // status, or the number of the signal that ended it.
    int terminationStatus() const { return m_kind == Kind::failedToStart ? 0 : m_code; }

    bool operator==(const ProcessEnd &) const = default;

private:
    ProcessEnd(Kind kind, int code, QString failure)
        : m_kind(kind)
        , m_code(code)
        , m_failure(std::move(failure))
    { }

    Kind m_kind;
    int m_code;
    QString m_failure;
};

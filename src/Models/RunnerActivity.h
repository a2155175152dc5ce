#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What the run coordinator is doing right now: idle, a phase of an operation, or the failure of
// the last one with its message. Every reader of the run state shares this value, its status text
// and its busy rule. Never stored.
class RunnerActivity
{
public:
    enum class Kind { failed, idle, preparing, building, launching, running, stopping };

    RunnerActivity() = default;

    static RunnerActivity idle() { return RunnerActivity(Kind::idle); }
    static RunnerActivity preparing() { return RunnerActivity(Kind::preparing); }
    static RunnerActivity building() { return RunnerActivity(Kind::building); }
    static RunnerActivity launching() { return RunnerActivity(Kind::launching); }
    static RunnerActivity running() { return RunnerActivity(Kind::running); }
    static RunnerActivity stopping() { return RunnerActivity(Kind::stopping); }
    // The message is the short failure text, kept exactly as given.
    static RunnerActivity failed(QString message);

    Kind kind() const { return m_kind; }
    // Empty for every kind but failed.
    QString message() const { return m_message; }

    // "Quillstem is ready", "Building", ..., "Last run failed: " and the message.
    QString statusMessage() const;
    // Preparing to stopping. A failed run is not busy, so it never blocks the next start.
    bool isBusy() const;

    // The same kind, and for failed the same message.
    bool operator==(const RunnerActivity &) const = default;

private:
    explicit RunnerActivity(Kind kind, QString message = {});

    Kind m_kind = Kind::idle;
    QString m_message;
};

// The words the command protocol reports an activity by: "idle", "preparing", ..., "failed".
QString toWireText(RunnerActivity::Kind kind);
std::optional<RunnerActivity::Kind> parseRunnerActivityKind(QStringView text);

/*
 * Gives each runner activity kind its status text, its busy rule and its wire text, and parses
 * wire text back to a kind. The status, busy and wire switches each name every kind, so their
 * trailing returns are reached only for a value outside the enumeration. Parsing compares the
 * input against toWireText itself, so writing and reading cannot name a kind differently.
 */
#include "RunnerActivity.h"

#include <utility>

RunnerActivity::RunnerActivity(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
{ }

RunnerActivity RunnerActivity::failed(QString message)
{
    // The message is moved in as given; this is the only factory that passes a message, which is
    // why message() is empty for every other kind.
    return RunnerActivity(Kind::failed, std::move(message));
}

QString RunnerActivity::statusMessage() const
{
    switch (m_kind) {
    case Kind::idle:
        return QStringLiteral("Quillstem is ready");
    case Kind::preparing:
        return QStringLiteral("Preparing to run");
    case Kind::building:
        return QStringLiteral("Building");
    case Kind::launching:
        return QStringLiteral("Launching");
    case Kind::running:
        return QStringLiteral("App is running");
    case Kind::stopping:
        return QStringLiteral("Stopping");
    case Kind::failed:
        // The message is appended unchanged, so an empty failure message yields the prefix alone,
        // ending in its trailing space.
        return QStringLiteral("Last run failed: ") + m_message;
    }
    return {};
}

bool RunnerActivity::isBusy() const
{
    // Every in-progress kind counts as busy; only idle and failed leave the coordinator free to
    // start again.
    switch (m_kind) {
    case Kind::preparing:
    case Kind::building:
    case Kind::launching:
    case Kind::running:
    case Kind::stopping:
        return true;
    case Kind::idle:
    case Kind::failed:
        return false;
    }
    return false;
}

QString toWireText(RunnerActivity::Kind kind)
{
    using Kind = RunnerActivity::Kind;
    switch (kind) {
    case Kind::failed:
        return QStringLiteral("failed");
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::preparing:
        return QStringLiteral("preparing");
    case Kind::building:
        return QStringLiteral("building");
    case Kind::launching:
        return QStringLiteral("launching");
    case Kind::running:
        return QStringLiteral("running");
    case Kind::stopping:
        return QStringLiteral("stopping");
    }
    return {};
}

std::optional<RunnerActivity::Kind> parseRunnerActivityKind(QStringView text)
{
    using Kind = RunnerActivity::Kind;
    for (const Kind kind : {Kind::failed,
                            Kind::idle,
                            Kind::preparing,
                            Kind::building,
                            Kind::launching,
                            Kind::running,
                            Kind::stopping}) {
        // The match is exact: "Idle", " idle" or an empty text match no kind and fall through to
        // nullopt.
        if (text == toWireText(kind))
            return kind;
    }
    return std::nullopt;
}

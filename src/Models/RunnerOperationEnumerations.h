#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/JsonReading.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

// The vocabulary of an operation. Five of these are written to JSON and the command protocol as
// their wire texts; parsing accepts exactly those texts, letter case included.

enum class RunnerWorkflowKind {
    build, // build the scheme only
    run, // build, install, launch and watch the application until it exits
};

// Never written anywhere, so it has no wire text.
enum class RunnerOperationOrigin {
    interactive, // the application's own user interface
    commandLine, // the command socket
};

// The first six while the operation is active, the last three once it has ended.
enum class RunnerOperationState {
    preparing,
    building,
    installing,
    launching,
    running,
    stopping,
    succeeded,
    failed,
    stopped,
};

enum class RunnerOperationOutcome { succeeded, stopped, failed };

// A record's stages always follow this order.
enum class RunnerOperationStage { preparing, build, install, launch, runtime };

enum class RunnerOperationStageOutcome { pending, running, succeeded, failed, stopped, skipped };

QString toWireText(RunnerWorkflowKind kind);
QString toWireText(RunnerOperationState state);
QString toWireText(RunnerOperationOutcome outcome);
QString toWireText(RunnerOperationStage stage);
QString toWireText(RunnerOperationStageOutcome outcome);

std::optional<RunnerWorkflowKind> parseRunnerWorkflowKind(QStringView text);
std::optional<RunnerOperationState> parseRunnerOperationState(QStringView text);
std::optional<RunnerOperationOutcome> parseRunnerOperationOutcome(QStringView text);
std::optional<RunnerOperationStage> parseRunnerOperationStage(QStringView text);
std::optional<RunnerOperationStageOutcome> parseRunnerOperationStageOutcome(QStringView text);

// In declared order.
QList<RunnerOperationStage> allRunnerOperationStages();

// The state a record is in while the stage runs: preparing, building, installing, launching,
// running.
RunnerOperationState stateFor(RunnerOperationStage stage);
// The final state of an ended record.
RunnerOperationState stateFor(RunnerOperationOutcome outcome);
// What the stage that was running when the operation ended becomes.
RunnerOperationStageOutcome stageOutcomeFor(RunnerOperationOutcome outcome);

namespace Json {

// Reads a required key holding one of an enumeration's wire texts.
template<typename Enum>
JsonResult<Enum> requiredEnum(const QJsonObject &object,
                              const QString &key,
                              std::optional<Enum> (*parse)(QStringView))
{
    auto text = requiredString(object, key);
    if (!text)
        return std::unexpected(text.error());
    const std::optional<Enum> value = parse(*text);
    if (!value)
        return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::invalidValue,
                                                 key,
                                                 QStringLiteral("unknown text \"%1\"").arg(*text)});
    return *value;
}

// A 32-bit signed integer (a process identifier, an exit status); missing or null is absent.
JsonResult<std::optional<qint32>> optionalInt32(const QJsonObject &object, const QString &key);

} // namespace Json

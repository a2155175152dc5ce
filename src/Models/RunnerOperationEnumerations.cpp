/*
 * Maps each operation enumeration to and from its wire text through one table per enumeration, so
 * both directions read the same pairs. Lookup and parsing are linear scans over at most nine
 * entries; a value absent from its table writes as an empty string, and a text absent from it
 * parses to nullopt. The file also derives the stage list from the stage table, maps stages and
 * outcomes to record states, and reads 32-bit integers from JSON.
 */
#include "RunnerOperationEnumerations.h"

#include <array>
#include <limits>
#include <utility>

namespace {

// A fixed-size list of value and text pairs; a braced list longer than count does not compile.
template<typename Enum, size_t count>
using TextTable = std::array<std::pair<Enum, const char *>, count>;

constexpr TextTable<RunnerWorkflowKind, 2> workflowKindTexts{{
        {RunnerWorkflowKind::build, "build"},
        {RunnerWorkflowKind::run, "run"},
}};

// Nine entries, one for each of the nine states.
constexpr TextTable<RunnerOperationState, 9> stateTexts{{
        {RunnerOperationState::preparing, "preparing"},
        {RunnerOperationState::building, "building"},
        {RunnerOperationState::installing, "installing"},
        {RunnerOperationState::launching, "launching"},
        {RunnerOperationState::running, "running"},
        {RunnerOperationState::stopping, "stopping"},
        {RunnerOperationState::succeeded, "succeeded"},
        {RunnerOperationState::failed, "failed"},
        {RunnerOperationState::stopped, "stopped"},
}};

constexpr TextTable<RunnerOperationOutcome, 3> outcomeTexts{{
        {RunnerOperationOutcome::succeeded, "succeeded"},
        {RunnerOperationOutcome::stopped, "stopped"},
        {RunnerOperationOutcome::failed, "failed"},
}};

constexpr TextTable<RunnerOperationStage, 5> stageTexts{{
        {RunnerOperationStage::preparing, "preparing"},
        {RunnerOperationStage::build, "build"},
        {RunnerOperationStage::install, "install"},
        {RunnerOperationStage::launch, "launch"},
        {RunnerOperationStage::runtime, "runtime"},
}};

constexpr TextTable<RunnerOperationStageOutcome, 6> stageOutcomeTexts{{
        {RunnerOperationStageOutcome::pending, "pending"},
        {RunnerOperationStageOutcome::running, "running"},
        {RunnerOperationStageOutcome::succeeded, "succeeded"},
        {RunnerOperationStageOutcome::failed, "failed"},
        {RunnerOperationStageOutcome::stopped, "stopped"},
        {RunnerOperationStageOutcome::skipped, "skipped"},
}};

template<typename Enum, size_t count>
QString textOf(const TextTable<Enum, count> &table, Enum value)
{
    // Returns the text of the first matching entry; each table lists every value once.
    for (const auto &[entry, text] : table) {
        if (entry == value)
            return QString::fromLatin1(text);
    }
    return {};
}

template<typename Enum, size_t count>
std::optional<Enum> valueOf(const TextTable<Enum, count> &table, QStringView text)
{
    for (const auto &[entry, entryText] : table) {
        // Compared as Latin-1 text with exact letter case; an empty text matches no entry.
        if (text == QLatin1String(entryText))
            return entry;
    }
    return std::nullopt;
}

} // namespace

QString toWireText(RunnerWorkflowKind kind)
{
    return textOf(workflowKindTexts, kind);
}

QString toWireText(RunnerOperationState state)
{
    return textOf(stateTexts, state);
}

QString toWireText(RunnerOperationOutcome outcome)
{
    return textOf(outcomeTexts, outcome);
}

QString toWireText(RunnerOperationStage stage)
{
    return textOf(stageTexts, stage);
}

QString toWireText(RunnerOperationStageOutcome outcome)
{
    return textOf(stageOutcomeTexts, outcome);
}

std::optional<RunnerWorkflowKind> parseRunnerWorkflowKind(QStringView text)
{
    return valueOf(workflowKindTexts, text);
}

std::optional<RunnerOperationState> parseRunnerOperationState(QStringView text)
{
    return valueOf(stateTexts, text);
}

std::optional<RunnerOperationOutcome> parseRunnerOperationOutcome(QStringView text)
{
    return valueOf(outcomeTexts, text);
}

std::optional<RunnerOperationStage> parseRunnerOperationStage(QStringView text)
{
    return valueOf(stageTexts, text);
}

std::optional<RunnerOperationStageOutcome> parseRunnerOperationStageOutcome(QStringView text)
{
    return valueOf(stageOutcomeTexts, text);
}

// Built from the stage table rather than the enumeration, so the list follows the table's order,
// which is also the declared order.
QList<RunnerOperationStage> allRunnerOperationStages()
{
    QList<RunnerOperationStage> stages;
    for (const auto &entry : stageTexts)
        stages.append(entry.first);
    return stages;
}

// Example: install maps to installing. The preparing after the switch is reached only for a value
// outside the enumeration.
RunnerOperationState stateFor(RunnerOperationStage stage)
{
    switch (stage) {
    case RunnerOperationStage::preparing:
        return RunnerOperationState::preparing;
    case RunnerOperationStage::build:
        return RunnerOperationState::building;
    case RunnerOperationStage::install:
        return RunnerOperationState::installing;
    case RunnerOperationStage::launch:
        return RunnerOperationState::launching;
    case RunnerOperationStage::runtime:
        return RunnerOperationState::running;
    }
    return RunnerOperationState::preparing;
}

// Each outcome maps to the ended state of the same name; failed is the fallback after the switch.
RunnerOperationState stateFor(RunnerOperationOutcome outcome)
{
    switch (outcome) {
    case RunnerOperationOutcome::succeeded:
        return RunnerOperationState::succeeded;
    case RunnerOperationOutcome::stopped:
        return RunnerOperationState::stopped;
    case RunnerOperationOutcome::failed:
        return RunnerOperationState::failed;
    }
    return RunnerOperationState::failed;
}

// Example: a stopped operation marks the stage it was in as stopped rather than failed.
RunnerOperationStageOutcome stageOutcomeFor(RunnerOperationOutcome outcome)
{
    switch (outcome) {
    case RunnerOperationOutcome::succeeded:
        return RunnerOperationStageOutcome::succeeded;
    case RunnerOperationOutcome::stopped:
        return RunnerOperationStageOutcome::stopped;
    case RunnerOperationOutcome::failed:
        return RunnerOperationStageOutcome::failed;
    }
    return RunnerOperationStageOutcome::failed;
}

namespace Json {

// Leaves the missing and type checks to optionalInteger, then narrows. Example: 2147483648, one
// past qint32's maximum, fails as an invalid value with the range message, while -2147483648 is
// accepted.
JsonResult<std::optional<qint32>> optionalInt32(const QJsonObject &object, const QString &key)
{
    auto number = optionalInteger(object, key);
    if (!number)
        return std::unexpected(number.error());
    // An absent value stays absent; the range check applies only to a present number.
    if (!*number)
        return std::optional<qint32>();
    if (**number < std::numeric_limits<qint32>::min()
        || **number > std::numeric_limits<qint32>::max())
        return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::invalidValue,
                                                 key,
                                                 QStringLiteral("out of the 32-bit range")});
    // The cast keeps the value exactly, since the checks above hold it inside qint32's range.
    return std::optional<qint32>(static_cast<qint32>(**number));
}

} // namespace Json

/*
 * Keeps cached totals of operation records and log bytes, recomputed at construction, at the end
 * of a run and after clearing, and emits each total's signal only when it changes. Clearing and
 * revealing report failures through one optional error message. A destroyed store counts as empty
 * and blocks clearing.
 */
#include "RunHistorySettingsModel.h"

#include "Services/RunHistoryError.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"

RunHistorySettingsModel::RunHistorySettingsModel(RunLogStore *logStore,
                                                 RunnerOperationStore *operationStore,
                                                 RevealAction revealAction,
                                                 QObject *parent)
    : QObject(parent)
    , m_logStore(logStore)
    , m_operationStore(operationStore)
    , m_revealAction(std::move(revealAction))
{
    refresh();
}

void RunHistorySettingsModel::setRunActive(bool active)
{
    // This is taken before the update so a true-to-false transition can be detected. Only that
    // transition re-reads the totals, and repeating the same value emits nothing.
    const bool wasActive = m_isRunActive;
    if (active != m_isRunActive) {
        m_isRunActive = active;
        Q_EMIT isRunActiveChanged();
    }
    if (wasActive && !active)
        refresh();
}

void RunHistorySettingsModel::refresh()
{
    refreshTotals();
    publishErrorMessage(std::nullopt);
}

bool RunHistorySettingsModel::isOperationInProgress() const
{
    return m_isRunActive || (m_operationStore && m_operationStore->activeRecord())
            || (m_logStore && !m_logStore->isComplete());
}

bool RunHistorySettingsModel::canClearHistory() const
{
    if (isOperationInProgress())
        return false;
    return m_recordCount > 0 || m_storageByteCount > 0;
}

void RunHistorySettingsModel::clearHistory()
{
    if (isOperationInProgress()) {
        publishErrorMessage(RunHistoryError::operationInProgress().description());
        return;
    }
    // Returns without touching the message when there is nothing to clear or a store is gone.
    if (!canClearHistory() || !m_logStore || !m_operationStore)
        return; // nothing to clear

    publishErrorMessage(std::nullopt);
    std::expected<void, RunHistoryError> cleared = m_logStore->clearLogs();
    // The operation history is cleared only if the logs cleared, so a log failure leaves every
    // record in place.
    if (cleared)
        cleared = m_operationStore->clearHistory();
    if (cleared) {
        refresh();
        return;
    }
    // What was removed stays removed; the totals show what is left.
    publishErrorMessage(cleared.error().description());
    // This calls refreshTotals rather than refresh, because refresh would erase the error just
    // published.
    refreshTotals();
}

void RunHistorySettingsModel::revealLogs()
{
    publishErrorMessage(std::nullopt);
    if (!m_logStore)
        return;
    const auto folder = m_logStore->logsDirectory();
    if (!folder) {
        publishErrorMessage(folder.error().description());
        return;
    }
    if (m_revealAction)
        m_revealAction(QUrl::fromLocalFile(*folder));
}

void RunHistorySettingsModel::refreshTotals()
{
    // A missing store counts as zero. For example, a gone log store with three records gives
    // totals of three and zero.
    const int records = m_operationStore ? static_cast<int>(m_operationStore->records().size()) : 0;
    const qint64 bytes = m_logStore ? m_logStore->storageByteCount() : 0;
    if (records != m_recordCount) {
        m_recordCount = records;
        Q_EMIT recordCountChanged();
    }
    if (bytes != m_storageByteCount) {
        m_storageByteCount = bytes;
        Q_EMIT storageByteCountChanged();
    }
}

void RunHistorySettingsModel::publishErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

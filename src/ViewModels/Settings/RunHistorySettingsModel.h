#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class RunLogStore;
class RunnerOperationStore;

// The Behavior pane's run history: how many operations the history holds and how much the logs
// take, clearing both when nothing runs, and showing the logs folder. Clearing is refused while
// a run is busy, a record is unfinished or the live log is still being written.
class RunHistorySettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int recordCount READ recordCount NOTIFY recordCountChanged)
    Q_PROPERTY(qint64 storageByteCount READ storageByteCount NOTIFY storageByteCountChanged)
    Q_PROPERTY(bool isRunActive READ isRunActive NOTIFY isRunActiveChanged)

public:
    // Shows the folder in the file browser.
    using RevealAction = std::function<void(const QUrl &folder)>;

    // Reads the totals at once.
    RunHistorySettingsModel(RunLogStore *logStore,
                            RunnerOperationStore *operationStore,
                            RevealAction revealAction,
                            QObject *parent = nullptr);

    int recordCount() const { return m_recordCount; }
    qint64 storageByteCount() const { return m_storageByteCount; }
    bool isRunActive() const { return m_isRunActive; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // The coordinator's word on whether a run is busy; the end of a run re-reads the totals.
    void setRunActive(bool active);
    // Re-reads the totals and clears the message.
    void refresh();
    bool canClearHistory() const;
    void clearHistory();
    void revealLogs();

Q_SIGNALS:
    void recordCountChanged();
    void storageByteCountChanged();
    void isRunActiveChanged();
    void errorMessageChanged();

private:
    bool isOperationInProgress() const;
    void refreshTotals();
    void publishErrorMessage(std::optional<QString> message);

    QPointer<RunLogStore> m_logStore;
    QPointer<RunnerOperationStore> m_operationStore;
    RevealAction m_revealAction;
    int m_recordCount = 0;
    qint64 m_storageByteCount = 0;
    bool m_isRunActive = false;
    std::optional<QString> m_errorMessage;
};

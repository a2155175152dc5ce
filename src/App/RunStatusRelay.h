#pragma once

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class ConfigurationStore;
class RunCoordinator;
class RunHistorySettingsModel;
class RunLogStore;
class RunProgressPresentationCoordinator;
class StatusItemController;

// Passes the run's state on to what shows it: the status item, the progress panel of the
// operation the activity belongs to, and the history pane's "a run is active". On every change
// of the configurations, the activity or the log it reads the current values of all three, so
// nothing is missed and nothing is stale. The targets are reached through getters, each made
// the first time it is needed. Main thread only.
class RunStatusRelay final : public QObject
{
    Q_OBJECT

public:
    struct Sources
    {
        ConfigurationStore *configurationStore = nullptr;
        RunCoordinator *runCoordinator = nullptr;
        RunLogStore *logStore = nullptr;
    };
    struct Targets
    {
        // Null while there is no status item.
        std::function<StatusItemController *()> statusItem;
        std::function<RunProgressPresentationCoordinator *()> progressRouter;
        std::function<RunHistorySettingsModel *()> runHistorySettings;
    };

    RunStatusRelay(Sources sources, Targets targets, QObject *parent = nullptr);

    // Subscribes, and delivers the current state at once; once only.
    void start();

private:
    void inputChanged();

    Sources m_sources;
    Targets m_targets;
    bool m_isStarted = false;
    // The operation the run coordinator's activity belongs to. A new operation is published, and
    // its log begun, before its first activity: until then the activity tells how the previous
    // one ended, which must not reach the new operation's panel.
    std::optional<QUuid> m_operationOfActivity;
};

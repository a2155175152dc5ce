#pragma once

#include "Models/ActionOrigin.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>

class ConfigurationStore;
class ProjectTrustStore;
class QuillstemPreferences;
class RunCoordinator;
struct RunnerConfiguration;

// What the user's run actions do: the run toggle, the interactive start (its turn, the trust
// question and the admission) and the stops. Where an action cannot run it shows the window
// where the user can fix that, through the two functions it is given. Main thread only.
class AppRunActions final : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        RunCoordinator *runCoordinator = nullptr;
        ConfigurationStore *configurationStore = nullptr;
        ProjectTrustStore *trustStore = nullptr;
        QuillstemPreferences *preferences = nullptr;
        std::function<void()> showConfigurationWindow;
        std::function<void()> showOnboarding;
    };

    explicit AppRunActions(Collaborators collaborators, QObject *parent = nullptr);
    ~AppRunActions() override;

    void toggleRun(ActionOrigin origin);
    // Returns at once; the trust question and the start come on the next turn, the question as
    // from where the user asked for the run.
    void startInteractiveRun(const RunnerConfiguration &configuration, ActionOrigin origin);
    void stopRun();
    void stopOperation(const QUuid &operationID);
    void forceStopRun();

    // An interactive start is waiting for its turn, its trust answer or its admission.
    bool hasPendingInteractiveRun() const { return m_interactiveRunTask != nullptr; }
    // The pending interactive start, if any, never starts.
    void cancelPendingInteractiveRun();

private:
    struct InteractiveRunTask
    {
        bool cancelled = false;
    };

    void runInteractiveStart(std::shared_ptr<InteractiveRunTask> task,
                             RunnerConfiguration configuration,
                             ActionOrigin origin);

    Collaborators m_collaborators;
    std::shared_ptr<InteractiveRunTask> m_interactiveRunTask;
};

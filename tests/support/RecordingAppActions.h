#pragma once

#include "Models/BuildDiagnostic.h"
#include "Models/RunnerConfiguration.h"
#include "ViewModels/WeakAppActions.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>

// The application's actions as a window or a view model reaches them, recorded. The run actions
// may be forwarded (say, to a real run coordinator) so that a test sees what they lead to; the
// others only count. weak() is what a model is given; destroying this object turns it inert.
class RecordingAppActions : public QObject, public AppActions
{
public:
    QList<RunnerConfiguration> interactiveRuns;
    QList<QUuid> stoppedOperations;
    QStringList calls;
    std::function<void(const RunnerConfiguration &)> onStartInteractiveRun;
    std::function<void(const QUuid &)> onStopOperation;

    WeakAppActions weak() { return WeakAppActions(this, this); }

    void toggleRun(ActionOrigin origin) override
    {
        calls.append(origin == ActionOrigin::globalShortcut
                             ? QStringLiteral("toggleRun from the global shortcut")
                             : origin == ActionOrigin::statusItem
                             ? QStringLiteral("toggleRun from the status item")
                             : QStringLiteral("toggleRun"));
    }
    void startInteractiveRun(const RunnerConfiguration &configuration) override
    {
        interactiveRuns.append(configuration);
        if (onStartInteractiveRun)
            onStartInteractiveRun(configuration);
    }
    void stopRun() override { calls.append(QStringLiteral("stopRun")); }
    void stopOperation(const QUuid &operationID) override
    {
        stoppedOperations.append(operationID);
        if (onStopOperation)
            onStopOperation(operationID);
    }
    void forceStopRun() override { calls.append(QStringLiteral("forceStopRun")); }
    void selectConfiguration(const QUuid &) override
    {
        calls.append(QStringLiteral("selectConfiguration"));
    }
    void showConfigurationWindow() override
    {
        calls.append(QStringLiteral("showConfigurationWindow"));
    }
    void showSettingsWindow() override { calls.append(QStringLiteral("showSettingsWindow")); }
    void showLogWindow() override { calls.append(QStringLiteral("showLogWindow")); }
    void replayOnboarding() override { calls.append(QStringLiteral("replayOnboarding")); }
    void completeOnboarding() override { calls.append(QStringLiteral("completeOnboarding")); }
    void revealLog() override { calls.append(QStringLiteral("revealLog")); }
    void openInXcode() override { calls.append(QStringLiteral("openInXcode")); }
    void openDiagnostic(const BuildDiagnostic &, const RunnerConfiguration &) override
    {
        calls.append(QStringLiteral("openDiagnostic"));
    }
    void resetProjectTrust() override { calls.append(QStringLiteral("resetProjectTrust")); }
};

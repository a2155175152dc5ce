#pragma once

#include "ExecutionRequest.h"
#include "Platform/SystemPaths.h"
#include "Process/Command.h"

#include <QStringList>

// Every command by which the run driver prepares a destination, installs and launches: Xcode's
// tools through "/usr/bin/xcrun" with the configuration's developer directory, started in the
// folder that holds the project container.
class ExecutionCommandFactory
{
public:
    // "/usr/bin/xcrun" is looked up under `systemPaths`.
    explicit ExecutionCommandFactory(SystemPaths systemPaths = SystemPaths::fromEnvironment());

    // simctl launch --console --terminate-running-process UDID BUNDLE ARGS…, with
    // "NSUnbufferedIO"="YES" and the launch environment as "SIMCTL_CHILD_"-prefixed names.
    Command simulatorLaunchCommand(const ExecutionRequest &request) const;
    // devicectl device install app --device ID APP.
    Command deviceInstallCommand(const ExecutionRequest &request) const;
    // devicectl device process launch --device ID --terminate-existing --console BUNDLE ARGS…,
    // with the launch environment as "DEVICECTL_CHILD_"-prefixed names.
    Command deviceLaunchCommand(const ExecutionRequest &request) const;
    // xcrun with these arguments and no launch additions: the application's environment with
    // "DEVELOPER_DIR" set to the configuration's developer directory.
    Command xcrunCommand(const QStringList &arguments,
                         const RunnerConfiguration &configuration) const;

    bool operator==(const ExecutionCommandFactory &) const = default;

private:
    SystemPaths m_systemPaths;
};

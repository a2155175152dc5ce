/*
 * Builds the xcrun commands that install and launch an application on a simulator or a device.
 * Every command comes from xcrunCommand, which finds xcrun through the system paths, sets the
 * developer directory in the environment and starts in the project container's folder. The launch
 * commands then add the request's arguments after the bundle identifier, and copy the launch
 * environment under the tool's child prefix.
 */
#include "ExecutionCommandFactory.h"

#include "Platform/ChildEnvironment.h"
#include "ProjectContainerFolder.h"

namespace {

// The launch environment reaches the application only through the tool's prefixed names; the
// prefixed name replaces an inherited variable of the same name.
void addPrefixed(QMap<QString, QString> &environment,
                 const QMap<QString, QString> &launchEnvironment,
                 QLatin1StringView prefix)
{
    // Each name that ChildEnvironment::isPassableName accepts is inserted with the prefix, and
    // other names are dropped. Because insert overwrites, a prefixed name replaces an inherited
    // one. For example, HOME becomes "SIMCTL_CHILD_HOME".
    for (auto it = launchEnvironment.cbegin(); it != launchEnvironment.cend(); ++it) {
        if (ChildEnvironment::isPassableName(it.key()))
            environment.insert(prefix + it.key(), it.value());
    }
}

} // namespace

ExecutionCommandFactory::ExecutionCommandFactory(SystemPaths systemPaths)
    : m_systemPaths(std::move(systemPaths))
{ }

Command ExecutionCommandFactory::xcrunCommand(const QStringList &arguments,
                                              const RunnerConfiguration &configuration) const
{
    // The xcrun path is resolved through m_systemPaths and is not used exactly as written.
    return Command{QUrl::fromLocalFile(m_systemPaths.path(QStringLiteral("/usr/bin/xcrun"))),
                   arguments,
                   Command::xcodeToolEnvironment(configuration.xcode.developerDirectory),
                   projectContainerFolderURL(configuration.container)};
}

Command ExecutionCommandFactory::simulatorLaunchCommand(const ExecutionRequest &request) const
{
    QStringList arguments{QStringLiteral("simctl"),
                          QStringLiteral("launch"),
                          QStringLiteral("--console"),
                          QStringLiteral("--terminate-running-process"),
                          request.configuration.destination.identifier,
                          request.product.bundleIdentifier};
    // Appended after the bundle identifier, so the application's arguments follow every tool
    // option in their original order.
    arguments += request.arguments;
    Command command = xcrunCommand(arguments, request.configuration);
    // Set unprefixed in the tool's own environment, before the launch environment is copied in
    // under its prefix.
    command.environment.insert(QStringLiteral("NSUnbufferedIO"), QStringLiteral("YES"));
    addPrefixed(command.environment, request.environment, QLatin1StringView("SIMCTL_CHILD_"));
    return command;
}

Command ExecutionCommandFactory::deviceInstallCommand(const ExecutionRequest &request) const
{
    // Installs the built bundle from its local path; the request's arguments and environment play
    // no part in installing.
    return xcrunCommand({QStringLiteral("devicectl"),
                         QStringLiteral("device"),
                         QStringLiteral("install"),
                         QStringLiteral("app"),
                         QStringLiteral("--device"),
                         request.configuration.destination.identifier,
                         request.product.appURL.toLocalFile()},
                        request.configuration);
}

Command ExecutionCommandFactory::deviceLaunchCommand(const ExecutionRequest &request) const
{
    QStringList arguments{QStringLiteral("devicectl"),
                          QStringLiteral("device"),
                          QStringLiteral("process"),
                          QStringLiteral("launch"),
                          QStringLiteral("--device"),
                          request.configuration.destination.identifier,
                          QStringLiteral("--terminate-existing"),
                          QStringLiteral("--console"),
                          request.product.bundleIdentifier};
    arguments += request.arguments;
    Command command = xcrunCommand(arguments, request.configuration);
    // Unlike the simulator launch, this launch adds no NSUnbufferedIO; only the prefixed launch
    // environment is added.
    addPrefixed(command.environment, request.environment, QLatin1StringView("DEVICECTL_CHILD_"));
    return command;
}

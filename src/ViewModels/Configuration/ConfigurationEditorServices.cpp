/*
 * Builds the editor's service functions from the real Xcode discovery, project, scheme reader and
 * selection services. The discovery, project and selection services are each made once, then
 * shared by capturing their shared pointer into the lambdas that use them. Each coroutine a
 * service returns is wrapped by holding, so the service stays alive until the task finishes even
 * if the editor no longer waits for it. Project discovery and the scheme settings reader answer
 * synchronously from an object made fresh on each call, so nothing needs holding.
 */
#include "ConfigurationEditorServices.h"

#include "Services/ProjectDiscoveryService.h"
#include "Services/SchemeSettingsReader.h"
#include "Services/XcodeDiscoveryService.h"
#include "Services/XcodeProjectService.h"

#include <memory>

namespace {

// Awaits a task while holding the service whose member coroutine it is, so that the service
// outlives a query that the editor no longer waits for.
template<typename T, typename Owner>
QCoro::Task<T> holding(std::shared_ptr<const Owner> owner, QCoro::Task<T> task)
{
    // owner is a by-value coroutine parameter, so the frame keeps its copy of the shared pointer
    // until the awaited task completes; Q_UNUSED only silences the unused-parameter warning.
    T result = co_await std::move(task);
    Q_UNUSED(owner);
    co_return result;
}

} // namespace

ConfigurationEditorServices ConfigurationEditorServices::standard(
        ProjectSelectionService::OpenPanel openPanel, SystemPaths systemPaths)
{
    // Each service is const and shared, so every lambda below can copy the pointer instead of
    // owning a service.
    const auto discovery = std::make_shared<const XcodeDiscoveryService>(systemPaths);
    const auto projects = std::make_shared<const XcodeProjectService>();
    const auto selection
            = std::make_shared<const ProjectSelectionService>(std::move(openPanel), systemPaths);

    ConfigurationEditorServices services;
    services.discoverInstallations = [discovery](std::stop_token stopToken) {
        return holding(discovery, discovery->discoverInstallations(stopToken));
    };
    services.currentDeveloperDirectory = [discovery](std::stop_token stopToken) {
        return holding(discovery, discovery->currentDeveloperDirectory(stopToken));
    };
    services.installation = [discovery](QUrl application,
                                        std::optional<QString> currentDeveloperDirectory,
                                        std::stop_token stopToken) {
        return holding(discovery,
                       discovery->installation(std::move(application),
                                               std::move(currentDeveloperDirectory),
                                               stopToken));
    };
    // No service is held: a new discovery object answers synchronously and is gone when the call
    // returns.
    services.discoverContainers = [](QUrl location) {
        return ProjectDiscoveryService().discoverContainers(location);
    };
    services.listSchemes = [projects](XcodeInstallation xcode,
                                      QString containerPath,
                                      ProjectContainerKind kind,
                                      std::stop_token stopToken) {
        return holding(
                projects,
                projects->listSchemes(std::move(xcode), std::move(containerPath), kind, stopToken));
    };
    services.destinations = [projects](XcodeInstallation xcode,
                                       QString containerPath,
                                       ProjectContainerKind kind,
                                       QString scheme,
                                       std::stop_token stopToken) {
        return holding(projects,
                       projects->destinations(std::move(xcode),
                                              std::move(containerPath),
                                              kind,
                                              std::move(scheme),
                                              stopToken));
    };
    services.launchSettings = [](QString containerPath, ProjectContainerKind kind, QString scheme) {
        return SchemeSettingsReader().launchSettings(containerPath, kind, scheme);
    };
    // The panels are synchronous, so the captured pointer is enough and no task needs holding.
    services.chooseProjectContainer = [selection] {
        return selection->chooseProjectContainer();
    };
    services.chooseXcodeApplication = [selection] {
        return selection->chooseXcodeApplication();
    };
    return services;
}

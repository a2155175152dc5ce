#pragma once

#include "EditorSamples.h"
#include "Process/CommandRunnerError.h"
#include "ScriptedService.h"
#include "ViewModels/Configuration/ConfigurationEditorServices.h"

#include <QMap>

#include <memory>

// The editor's services as a test scripts them. By default every question is answered on the
// next turn of the event loop: one installation (Xcode 16.4), the schemes "App" with Debug and
// Release for any container, and an iPhone 16 simulator and the Mac for any scheme. A test
// replaces a script, or makes it return none to hold the question until it answers by hand.
struct ScriptedEditorServices
{
    using Schemes = std::expected<SchemeList, XcodeProjectError>;
    using Destinations = std::expected<QList<RunDestination>, XcodeProjectError>;

    ScriptedService<QList<XcodeInstallation>> discovery;
    ScriptedService<std::optional<QString>> currentDeveloperDirectory;
    ScriptedService<std::optional<XcodeInstallation>> installation;
    ScriptedService<Schemes> schemes;
    ScriptedService<Destinations> destinations;
    // By location.
    QMap<QUrl, std::expected<QList<ProjectContainer>, ProjectDiscoveryError>> containers;
    // By scheme; the empty settings (no file) for any other.
    QMap<QString, LaunchSettings> launchSettings;
    std::optional<QUrl> projectChoice;
    std::optional<QUrl> xcodeChoice;
    int projectPanels = 0;
    int xcodePanels = 0;

    static XcodeProjectError cancellation()
    {
        return XcodeProjectError::command(CommandRunnerError::cancelled(Command{}));
    }

    ScriptedEditorServices()
    {
        discovery.script = [](const QStringList &) {
            return QList<XcodeInstallation>{EditorSamples::xcode()};
        };
        currentDeveloperDirectory.script = [](const QStringList &) {
            return std::optional<std::optional<QString>>(EditorSamples::xcode().developerDirectory);
        };
        schemes.cancelled = std::unexpected(cancellation());
        schemes.script = [](const QStringList &) -> std::optional<Schemes> {
            return SchemeList{{QStringLiteral("App")},
                              {QStringLiteral("Debug"), QStringLiteral("Release")}};
        };
        destinations.cancelled = std::unexpected(cancellation());
        destinations.script = [](const QStringList &) -> std::optional<Destinations> {
            return QList<RunDestination>{EditorSamples::simulator(), EditorSamples::mac()};
        };
    }

    // Held questions: every later question of that service waits for the test.
    template<typename T>
    static void hold(ScriptedService<T> &service)
    {
        service.script = [](const QStringList &) {
            return std::optional<T>();
        };
    }

    static ConfigurationEditorServices over(const std::shared_ptr<ScriptedEditorServices> &scripted)
    {
        ConfigurationEditorServices services;
        services.discoverInstallations = [scripted](std::stop_token stop) {
            return scripted->discovery.ask({}, stop);
        };
        services.currentDeveloperDirectory = [scripted](std::stop_token stop) {
            return scripted->currentDeveloperDirectory.ask({}, stop);
        };
        services.installation =
                [scripted](QUrl application, std::optional<QString> current, std::stop_token stop) {
                    return scripted->installation.ask(
                            {application.toLocalFile(), current.value_or(QString())}, stop);
                };
        services.discoverContainers = [scripted](QUrl location) {
            return scripted->containers.value(
                    location, std::unexpected(ProjectDiscoveryError::unsupportedSelection()));
        };
        services.listSchemes = [scripted](XcodeInstallation xcode,
                                          QString path,
                                          ProjectContainerKind,
                                          std::stop_token stop) {
            return scripted->schemes.ask({xcode.id(), path}, stop);
        };
        services.destinations = [scripted](XcodeInstallation xcode,
                                           QString path,
                                           ProjectContainerKind,
                                           QString scheme,
                                           std::stop_token stop) {
            return scripted->destinations.ask({xcode.id(), path, scheme}, stop);
        };
        services.launchSettings = [scripted](QString, ProjectContainerKind, QString scheme) {
            return scripted->launchSettings.value(scheme);
        };
        services.chooseProjectContainer = [scripted] {
            ++scripted->projectPanels;
            return scripted->projectChoice;
        };
        services.chooseXcodeApplication = [scripted] {
            ++scripted->xcodePanels;
            return scripted->xcodeChoice;
        };
        return services;
    }
};

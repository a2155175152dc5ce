#pragma once

#include "Models/LaunchSettings.h"
#include "Models/ProjectContainer.h"
#include "Models/RunDestination.h"
#include "Models/XcodeInstallation.h"
#include "Platform/SystemPaths.h"
#include "Services/ProjectDiscoveryError.h"
#include "Services/ProjectSelectionService.h"
#include "Services/SchemeListParser.h"
#include "Services/XcodeProjectError.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

// What the configuration editor asks of the toolchain: Xcode discovery, project discovery, the
// xcodebuild queries, the scheme file reader and the two open panels. Handed in as functions so
// that tests can script every answer and hold it back to race a newer load. Each asynchronous
// function keeps what it needs alive by itself: the editor may be gone before it answers.
struct ConfigurationEditorServices
{
    using DiscoverInstallations
            = std::function<QCoro::Task<QList<XcodeInstallation>>(std::stop_token)>;
    using CurrentDeveloperDirectory
            = std::function<QCoro::Task<std::optional<QString>>(std::stop_token)>;
    // (application, current developer directory)
    using InspectInstallation = std::function<QCoro::Task<std::optional<XcodeInstallation>>(
            QUrl, std::optional<QString>, std::stop_token)>;
    using DiscoverContainers
            = std::function<std::expected<QList<ProjectContainer>, ProjectDiscoveryError>(QUrl)>;
    using ListSchemes = std::function<QCoro::Task<std::expected<SchemeList, XcodeProjectError>>(
            XcodeInstallation, QString, ProjectContainerKind, std::stop_token)>;
    // (installation, container path, kind, scheme)
    using ListDestinations
            = std::function<QCoro::Task<std::expected<QList<RunDestination>, XcodeProjectError>>(
                    XcodeInstallation, QString, ProjectContainerKind, QString, std::stop_token)>;
    // (container path, kind, scheme); never fails, answers the empty settings without a file.
    using ReadLaunchSettings
            = std::function<LaunchSettings(QString, ProjectContainerKind, QString)>;
    // A modal panel; none when the user cancelled.
    using ChooseLocation = std::function<std::optional<QUrl>()>;

    DiscoverInstallations discoverInstallations;
    CurrentDeveloperDirectory currentDeveloperDirectory;
    InspectInstallation installation;
    DiscoverContainers discoverContainers;
    ListSchemes listSchemes;
    ListDestinations destinations;
    ReadLaunchSettings launchSettings;
    ChooseLocation chooseProjectContainer;
    ChooseLocation chooseXcodeApplication;

    // The real services under the system root; the panels are shown with openPanel, and are
    // always cancelled without one.
    static ConfigurationEditorServices standard(ProjectSelectionService::OpenPanel openPanel = {},
                                                SystemPaths systemPaths
                                                = SystemPaths::fromEnvironment());
};

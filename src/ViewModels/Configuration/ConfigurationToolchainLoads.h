#pragma once

#include "Models/ProjectContainer.h"
#include "Models/XcodeInstallation.h"
#include "ViewModels/Configuration/ConfigurationEditorError.h"
#include "ViewModels/Configuration/ConfigurationEditorServices.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <stop_token>

class ConfigurationToolchainChoices;

// The toolchain queries behind the lists of a ConfigurationToolchainChoices,
// which owns them and receives their results: the discovery of installations at
// start, the inspection of a chosen Xcode, a container's schemes and build
// configurations, and a scheme's destinations and launch settings.
//
// At most one load runs: each new one stops the previous, whose query is
// interrupted and whose result is never shown. A result whose installation,
// container or scheme no longer matches the choice is dropped without a word.
// The inspections of installations (the discovery at start and a chosen Xcode)
// are not stopped by a newer load, only when the choices go. The choices show
// the spinner while any of them is at work, and a load's failure as the
// editor's message. Main thread only.
class ConfigurationToolchainLoads
{
public:
    // The choices own the loads and must outlive them.
    ConfigurationToolchainLoads(ConfigurationEditorServices services,
                                ConfigurationToolchainChoices *choices);
    // Stops the running load and the inspections, interrupting their queries.
    ~ConfigurationToolchainLoads();
    ConfigurationToolchainLoads(const ConfigurationToolchainLoads &) = delete;
    ConfigurationToolchainLoads &operator=(const ConfigurationToolchainLoads &) = delete;

    const ConfigurationEditorServices &services() const { return m_services; }

    // Once: lists the installations found, after any listed meanwhile, then tells
    // the choices.
    void discoverInstallations();
    // Inspects a chosen application; once it answers, it is listed (in display
    // order), chosen, and its project's schemes load, even when a newer load
    // started meanwhile.
    void inspectXcode(QUrl application);
    // Schemes and build configurations, then destinations, of the chosen
    // container; the choices made stay where the new lists still hold them.
    void reloadSchemes();
    // Destinations of the chosen scheme.
    void reloadDestinations();
    // Stops the running load; its result is never shown.
    void stopLoad();
    // Stops the running load and lets the spinner go unless other work still
    // runs.
    void abandonLoad();
    // Stops everything, for good.
    void stopAll();

private:
    using Choices = QPointer<ConfigurationToolchainChoices>;

    // Stops the running load (not the inspections) and hands out the token of the
    // next one.
    std::stop_token replaceLoad();
    // When work ended or was stopped with nothing to replace it: the spinner
    // stays only for work that is still going on.
    void settleLoading();
    // Ends a load task that failed: a cancellation changes nothing, anything else
    // is shown.
    void finishLoad(const ConfigurationEditorError &error);
    // Ends a load task that succeeded.
    void finishLoad();

    // Each task holds its loads only while the choices that own them stand.
    static QCoro::Task<> runDiscovery(Choices choices,
                                      ConfigurationToolchainLoads *loads,
                                      std::stop_token stopToken);
    static QCoro::Task<> runInspection(Choices choices,
                                       ConfigurationToolchainLoads *loads,
                                       QUrl application,
                                       std::stop_token stopToken);
    static QCoro::Task<> runSchemes(Choices choices,
                                    ConfigurationToolchainLoads *loads,
                                    XcodeInstallation xcode,
                                    ProjectContainer container,
                                    QString previousScheme,
                                    QString previousBuildConfiguration,
                                    std::stop_token stopToken);
    static QCoro::Task<> runDestinations(Choices choices,
                                         ConfigurationToolchainLoads *loads,
                                         XcodeInstallation xcode,
                                         ProjectContainer container,
                                         QString scheme,
                                         std::stop_token stopToken);
    // The destination step shared by both loads, then the load's end with its outcome.
    static QCoro::Task<> finishWithDestinations(Choices choices,
                                                ConfigurationToolchainLoads *loads,
                                                XcodeInstallation xcode,
                                                ProjectContainer container,
                                                QString scheme,
                                                std::stop_token stopToken);
    // The destination step itself. An error means the task ends there.
    static QCoro::Task<std::expected<void, ConfigurationEditorError>> fetchDestinations(
            Choices choices,
            ConfigurationToolchainLoads *loads,
            XcodeInstallation xcode,
            ProjectContainer container,
            QString scheme,
            std::stop_token stopToken);

    ConfigurationEditorServices m_services;
    ConfigurationToolchainChoices *m_choices;

    // The running load; each new one stops it.
    std::stop_source m_loadStop;
    // A schemes or destinations load is at work and was not stopped.
    bool m_isQuerying = false;
    // The discovery and the inspection of a chosen Xcode: neither is stopped by a
    // newer load, only when the choices go.
    std::stop_source m_inspectionStop;
    int m_inspections = 0;
};

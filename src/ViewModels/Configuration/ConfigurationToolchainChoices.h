#pragma once

#include "Models/LaunchSettings.h"
#include "Models/ProjectContainer.h"
#include "Models/RunDestination.h"
#include "Models/RunnerConfiguration.h"
#include "Models/XcodeInstallation.h"
#include "ViewModels/Configuration/ConfigurationEditorError.h"
#include "ViewModels/Configuration/ConfigurationEditorServices.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>
#include <stop_token>

// What a run configuration is chosen from, as the toolchain reports it, and the choice made in
// each list: the Xcode installations, the project's containers, its schemes and build
// configurations, the scheme's destinations and its launch settings. It runs the queries behind
// those lists for the configuration editor, which owns it and decides what is chosen when.
//
// At most one load runs: each new one stops the previous, whose query is interrupted and whose
// result is never shown. A result whose installation, container or scheme no longer matches the
// choice is dropped without a word. The inspections of installations (the discovery at start
// and a chosen Xcode) are not stopped by a newer load, only when the choices go.
//
// Every assignment sends changed(), equal values included. A load's failure, and the clearing of
// the last one as a new load begins, are handed to the editor's message by messageReported().
// Main thread only; needs no display.
class ConfigurationToolchainChoices : public QObject
{
    Q_OBJECT

public:
    explicit ConfigurationToolchainChoices(ConfigurationEditorServices services,
                                           QObject *parent = nullptr);
    // Stops the running load and the inspections, interrupting their queries.
    ~ConfigurationToolchainChoices() override;

    static QString debugConfiguration() { return QStringLiteral("Debug"); }
    static QStringList defaultBuildConfigurations()
    {
        return {debugConfiguration(), QStringLiteral("Release")};
    }

    QList<XcodeInstallation> xcodes() const { return m_xcodes; }
    QString selectedXcodeID() const { return m_selectedXcodeID; }
    QList<ProjectContainer> containers() const { return m_containers; }
    QString selectedContainerID() const { return m_selectedContainerID; }
    QStringList schemes() const { return m_schemes; }
    QString selectedScheme() const { return m_selectedScheme; }
    QStringList buildConfigurations() const { return m_buildConfigurations; }
    QString selectedBuildConfiguration() const { return m_selectedBuildConfiguration; }
    QList<RunDestination> destinations() const { return m_destinations; }
    QString selectedDestinationID() const { return m_selectedDestinationID; }
    LaunchSettings inheritedLaunchSettings() const { return m_inheritedLaunchSettings; }
    // A load or an inspection is at work.
    bool isLoading() const { return m_isLoading; }

    std::optional<XcodeInstallation> selectedXcode() const;
    std::optional<ProjectContainer> selectedContainer() const;
    std::optional<RunDestination> selectedDestination() const;

    // The editor's assignments: a loaded configuration's values, a draft's, the user's choices.
    void setXcodes(QList<XcodeInstallation> xcodes);
    // Appends an installation not listed yet.
    void addXcode(const XcodeInstallation &xcode);
    void setSelectedXcodeID(QString id);
    void setContainers(QList<ProjectContainer> containers);
    void setSelectedContainerID(QString id);
    void setSchemes(QStringList schemes);
    void setSelectedScheme(QString scheme);
    void setBuildConfigurations(QStringList buildConfigurations);
    void setSelectedBuildConfiguration(QString buildConfiguration);
    void setDestinations(QList<RunDestination> destinations);
    void setSelectedDestinationID(QString id);
    void setInheritedLaunchSettings(LaunchSettings settings);
    // A new draft's choices: nothing chosen but the first installation and the debug build.
    void clearForDraft();
    // A stored configuration's choices, as stored, each the only entry of its list.
    void showStored(const RunnerConfiguration &configuration);
    // The stored destination replaces the entry of the same id, when that differs.
    void refreshDestination(const RunDestination &stored);

    // The user's choices. Each answers whether it changed anything, which counts as an edit;
    // choosing the same again, or cancelling a panel, changes nothing.
    // Asks for an Xcode application and inspects it.
    bool chooseXcode();
    bool selectXcode(const QString &id);
    // Asks for a project or workspace and lists the containers found there; one that cannot be
    // read changes nothing but the message.
    bool chooseProject();
    bool selectContainer(const QString &id);
    bool selectScheme(const QString &scheme);
    bool selectDestination(const QString &id);

    // Loads.
    // Once: lists the installations found, after any the editor added meanwhile, then sends
    // installationsDiscovered().
    void discoverInstallations();
    // Inspects a chosen application; once it answers, it is listed (in display order), chosen,
    // and its project's schemes load, even when a newer load started meanwhile.
    void inspectXcode(QUrl application);
    // Schemes and build configurations, then destinations, of the chosen container; the choices
    // made stay where the new lists still hold them.
    void reloadSchemes();
    // Destinations of the chosen scheme.
    void reloadDestinations();
    // Stops the running load; its result is never shown.
    void stopLoad();
    // Stops the running load and lets the spinner go unless other work still runs.
    void abandonLoad();

Q_SIGNALS:
    // Every assignment, equal values included.
    void changed();
    // The destinations changed value.
    void destinationsChanged();
    // The discovery at start has listed its installations.
    void installationsDiscovered();
    // What the editor's message becomes: a load's failure, or none as a load begins.
    void messageReported(std::optional<QString> message);

private:
    using Self = QPointer<ConfigurationToolchainChoices>;

    template<typename T>
    void assign(T &field, T value);
    void setLoading(bool loading);
    // Stops the running load (not the inspections) and hands out the token of the next one.
    std::stop_token replaceLoad();
    // When work ended or was stopped with nothing to replace it: the spinner stays only for
    // work that is still going on.
    void settleLoading();
    // Ends a load task that failed: a cancellation changes nothing, anything else is shown.
    void finishLoad(const ConfigurationEditorError &error);

    static QCoro::Task<> runDiscovery(Self self, std::stop_token stopToken);
    static QCoro::Task<> runInspection(Self self, QUrl application, std::stop_token stopToken);
    static QCoro::Task<> runSchemes(Self self,
                                    XcodeInstallation xcode,
                                    ProjectContainer container,
                                    QString previousScheme,
                                    QString previousBuildConfiguration,
                                    std::stop_token stopToken);
    static QCoro::Task<> runDestinations(Self self,
                                         XcodeInstallation xcode,
                                         ProjectContainer container,
                                         QString scheme,
                                         std::stop_token stopToken);
    // The destination step shared by both loads. An error means the task ends there.
    static QCoro::Task<std::expected<void, ConfigurationEditorError>> fetchDestinations(
            Self self,
            XcodeInstallation xcode,
            ProjectContainer container,
            QString scheme,
            std::stop_token stopToken);

    ConfigurationEditorServices m_services;

    QList<XcodeInstallation> m_xcodes;
    QString m_selectedXcodeID;
    QList<ProjectContainer> m_containers;
    QString m_selectedContainerID;
    QStringList m_schemes;
    QString m_selectedScheme;
    QStringList m_buildConfigurations = defaultBuildConfigurations();
    QString m_selectedBuildConfiguration = debugConfiguration();
    QList<RunDestination> m_destinations;
    QString m_selectedDestinationID;
    LaunchSettings m_inheritedLaunchSettings;
    bool m_isLoading = false;

    // The running load; each new one stops it.
    std::stop_source m_loadStop;
    // A schemes or destinations load is at work and was not stopped.
    bool m_isQuerying = false;
    // The discovery and the inspection of a chosen Xcode: neither is stopped by a newer load,
    // only when the choices go.
    std::stop_source m_inspectionStop;
    int m_inspections = 0;
};

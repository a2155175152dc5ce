#pragma once

#include "Models/LaunchSettings.h"
#include "Models/ProjectContainer.h"
#include "Models/RunDestination.h"
#include "Models/RunnerConfiguration.h"
#include "Models/XcodeInstallation.h"
#include "ViewModels/Configuration/ConfigurationEditorServices.h"
#include "ViewModels/Configuration/ConfigurationToolchainLoads.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <initializer_list>
#include <optional>

// What a run configuration is chosen from, as the toolchain reports it, and the
// choice made in each list: the Xcode installations, the project's containers,
// its schemes and build configurations, the scheme's destinations and its
// launch settings. Its ConfigurationToolchainLoads run the queries that fill
// those lists; the configuration editor owns it and decides what is chosen
// when.
//
// Every assignment sends changed(), equal values included. A load's failure,
// and the clearing of the last one as a new load begins, are handed to the
// editor's message by messageReported(). Main thread only; needs no display.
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

    // The assignments of the editor and of the loads: a loaded configuration's
    // values, a draft's, the user's choices, what a query answered.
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
    void setLoading(bool loading);
    // A new draft's choices: nothing chosen but the first installation and the
    // debug build.
    void clearForDraft();
    // A stored configuration's choices, as stored, each the only entry of its
    // list.
    void showStored(const RunnerConfiguration &configuration);
    // The stored destination replaces the entry of the same id, when that
    // differs.
    void refreshDestination(const RunDestination &stored);

    // The user's choices. Each answers whether it changed anything, which counts
    // as an edit; choosing the same again, or cancelling a panel, changes
    // nothing. Asks for an Xcode application and inspects it.
    bool chooseXcode();
    bool selectXcode(const QString &id);
    // Asks for a project or workspace and lists the containers found there; one
    // that cannot be read changes nothing but the message.
    bool chooseProject();
    bool selectContainer(const QString &id);
    bool selectScheme(const QString &scheme);
    bool selectDestination(const QString &id);

    // Loads: see ConfigurationToolchainLoads.
    void discoverInstallations() { m_loads.discoverInstallations(); }
    void reloadSchemes() { m_loads.reloadSchemes(); }
    void reloadDestinations() { m_loads.reloadDestinations(); }
    void stopLoad() { m_loads.stopLoad(); }
    void abandonLoad() { m_loads.abandonLoad(); }

Q_SIGNALS:
    // Every assignment, equal values included.
    void changed();
    // The destinations changed value.
    void destinationsChanged();
    // The discovery at start has listed its installations.
    void installationsDiscovered();
    // What the editor's message becomes: a load's failure, or none as a load
    // begins.
    void messageReported(std::optional<QString> message);

private:
    using Choice = QString ConfigurationToolchainChoices::*;
    using Reload = void (ConfigurationToolchainLoads::*)();

    template<typename T>
    void assign(T &field, T value);
    // The user's choice in one list: when it differs from the one standing, the
    // choices that depend on it are cleared and what it decides is loaded anew
    // (reload may be null).
    bool choose(Choice choice,
                const QString &value,
                std::initializer_list<Choice> dependents,
                Reload reload);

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

    ConfigurationToolchainLoads m_loads;
};

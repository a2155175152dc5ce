/*
 * Holds the lists the editor offers and the id or name chosen from each, and sends changed() after
 * every assignment made through assign. The user's choices go through choose, which clears the
 * choices that depend on the changed one and asks the owned ConfigurationToolchainLoads to query
 * again. The loads write their answers back through the same setters. A selected item is looked up
 * by id in its list, so a chosen id that is not listed gives none.
 */
#include "ViewModels/Configuration/ConfigurationToolchainChoices.h"

#include <algorithm>

namespace {

// Returns a copy of the first entry whose id() matches, or none when no entry matches. It works
// for any list whose entries have id().
template<typename List>
auto findByID(const List &list, const QString &id) -> std::optional<typename List::value_type>
{
    const auto it = std::find_if(
            list.cbegin(), list.cend(), [&](const auto &entry) { return entry.id() == id; });
    if (it == list.cend())
        return std::nullopt;
    return *it;
}

} // namespace

ConfigurationToolchainChoices::ConfigurationToolchainChoices(ConfigurationEditorServices services,
                                                             QObject *parent)
    : QObject(parent)
    , m_loads(std::move(services), this)
{ }

ConfigurationToolchainChoices::~ConfigurationToolchainChoices()
{
    // Requests a stop for both the load and the inspections while the choices they write into
    // still exist.
    m_loads.stopAll();
}

template<typename T>
void ConfigurationToolchainChoices::assign(T &field, T value)
{
    field = std::move(value);
    // Sent even when the value did not change, so listeners must expect repeats.
    Q_EMIT changed();
}

void ConfigurationToolchainChoices::setXcodes(QList<XcodeInstallation> xcodes)
{
    assign(m_xcodes, std::move(xcodes));
}

void ConfigurationToolchainChoices::addXcode(const XcodeInstallation &xcode)
{
    // A known id changes nothing. Otherwise the list is copied, extended and set whole, so
    // changed() is sent once.
    if (findByID(m_xcodes, xcode.id()))
        return;
    QList<XcodeInstallation> xcodes = m_xcodes;
    xcodes << xcode;
    setXcodes(std::move(xcodes));
}

void ConfigurationToolchainChoices::setSelectedXcodeID(QString id)
{
    assign(m_selectedXcodeID, std::move(id));
}

void ConfigurationToolchainChoices::setContainers(QList<ProjectContainer> containers)
{
    assign(m_containers, std::move(containers));
}

void ConfigurationToolchainChoices::setSelectedContainerID(QString id)
{
    assign(m_selectedContainerID, std::move(id));
}

void ConfigurationToolchainChoices::setSchemes(QStringList schemes)
{
    assign(m_schemes, std::move(schemes));
}

void ConfigurationToolchainChoices::setSelectedScheme(QString scheme)
{
    assign(m_selectedScheme, std::move(scheme));
}

void ConfigurationToolchainChoices::setBuildConfigurations(QStringList buildConfigurations)
{
    assign(m_buildConfigurations, std::move(buildConfigurations));
}

void ConfigurationToolchainChoices::setSelectedBuildConfiguration(QString buildConfiguration)
{
    assign(m_selectedBuildConfiguration, std::move(buildConfiguration));
}

void ConfigurationToolchainChoices::setDestinations(QList<RunDestination> destinations)
{
    // Compared before the move. destinationsChanged is sent only on a real change, while changed()
    // is always sent: setting the same list twice sends changed() twice and destinationsChanged at
    // most once.
    const bool differs = m_destinations != destinations;
    m_destinations = std::move(destinations);
    if (differs)
        Q_EMIT destinationsChanged();
    Q_EMIT changed();
}

void ConfigurationToolchainChoices::setSelectedDestinationID(QString id)
{
    assign(m_selectedDestinationID, std::move(id));
}

void ConfigurationToolchainChoices::setInheritedLaunchSettings(LaunchSettings settings)
{
    assign(m_inheritedLaunchSettings, std::move(settings));
}

void ConfigurationToolchainChoices::clearForDraft()
{
    // Each setter sends its own changed(), so a draft reset sends ten of them. The installation
    // list is kept, and only its selection resets to the first entry, or to nothing when the list
    // is empty.
    setContainers({});
    setSelectedContainerID(QString());
    setSchemes({});
    setSelectedScheme(QString());
    setBuildConfigurations(defaultBuildConfigurations());
    setSelectedBuildConfiguration(debugConfiguration());
    setDestinations({});
    setSelectedDestinationID(QString());
    setInheritedLaunchSettings(LaunchSettings::empty());
    setSelectedXcodeID(m_xcodes.isEmpty() ? QString() : m_xcodes.first().id());
}

void ConfigurationToolchainChoices::showStored(const RunnerConfiguration &configuration)
{
    // The stored installation is added when it is not listed, so the selected id has an entry. The
    // other lists shrink to the stored value alone until a reload fills them.
    addXcode(configuration.xcode);
    setSelectedXcodeID(configuration.xcode.id());
    setContainers({configuration.container});
    setSelectedContainerID(configuration.container.id());
    setSchemes({configuration.scheme});
    setSelectedScheme(configuration.scheme);
    setBuildConfigurations({configuration.buildConfiguration});
    setSelectedBuildConfiguration(configuration.buildConfiguration);
    setDestinations({configuration.destination});
    setSelectedDestinationID(configuration.destination.id());
}

void ConfigurationToolchainChoices::refreshDestination(const RunDestination &stored)
{
    const QString id = stored.id();
    // Works on a copy. An id that is not listed, or an entry equal to the stored one, changes
    // nothing and sends nothing. After a replacement the selection is set to that id.
    QList<RunDestination> destinations = m_destinations;
    for (qsizetype index = 0; index < destinations.size(); ++index) {
        if (destinations.at(index).id() != id)
            continue;
        if (destinations.at(index) == stored)
            return;
        destinations[index] = stored;
        setDestinations(std::move(destinations));
        setSelectedDestinationID(id);
        return;
    }
}

void ConfigurationToolchainChoices::setLoading(bool loading)
{
    assign(m_isLoading, loading);
}

std::optional<XcodeInstallation> ConfigurationToolchainChoices::selectedXcode() const
{
    return findByID(m_xcodes, m_selectedXcodeID);
}

std::optional<ProjectContainer> ConfigurationToolchainChoices::selectedContainer() const
{
    return findByID(m_containers, m_selectedContainerID);
}

std::optional<RunDestination> ConfigurationToolchainChoices::selectedDestination() const
{
    return findByID(m_destinations, m_selectedDestinationID);
}

bool ConfigurationToolchainChoices::chooseXcode()
{
    // A cancelled panel returns false and changes nothing. Otherwise the inspection runs
    // asynchronously, so true means only that one has started.
    const std::optional<QUrl> application = m_loads.services().chooseXcodeApplication();
    if (!application)
        return false;
    m_loads.inspectXcode(*application);
    return true;
}

bool ConfigurationToolchainChoices::choose(Choice choice,
                                           const QString &value,
                                           std::initializer_list<Choice> dependents,
                                           Reload reload)
{
    // Compares through the pointer to member. For example, choosing the container already chosen
    // returns false without clearing the scheme or reloading.
    if (this->*choice == value)
        return false;
    // The choice is set first, then the dependents are cleared, then the reload runs, so the query
    // reads the new values.
    assign(this->*choice, value);
    for (const Choice dependent : dependents)
        assign(this->*dependent, QString());
    if (reload)
        (m_loads.*reload)();
    return true;
}

bool ConfigurationToolchainChoices::selectXcode(const QString &id)
{
    // Changing the installation clears nothing and reloads the schemes for the standing container.
    return choose(&ConfigurationToolchainChoices::m_selectedXcodeID,
                  id,
                  {},
                  &ConfigurationToolchainLoads::reloadSchemes);
}

bool ConfigurationToolchainChoices::chooseProject()
{
    const std::optional<QUrl> location = m_loads.services().chooseProjectContainer();
    if (!location)
        return false;
    // Unlike the loads, this discovery answers before the call returns.
    const std::expected<QList<ProjectContainer>, ProjectDiscoveryError> found
            = m_loads.services().discoverContainers(*location);
    if (!found) {
        Q_EMIT messageReported(found.error().description());
        return false;
    }
    // The first container found is chosen, or none when the list is empty. The scheme, the
    // destination and the message are cleared before the schemes reload.
    setContainers(*found);
    setSelectedContainerID(found->isEmpty() ? QString() : found->first().id());
    setSelectedScheme(QString());
    setSelectedDestinationID(QString());
    Q_EMIT messageReported(std::nullopt);
    m_loads.reloadSchemes();
    return true;
}

bool ConfigurationToolchainChoices::selectContainer(const QString &id)
{
    return choose(&ConfigurationToolchainChoices::m_selectedContainerID,
                  id,
                  {&ConfigurationToolchainChoices::m_selectedScheme,
                   &ConfigurationToolchainChoices::m_selectedDestinationID},
                  &ConfigurationToolchainLoads::reloadSchemes);
}

bool ConfigurationToolchainChoices::selectScheme(const QString &scheme)
{
    // A new scheme clears only the destination and reloads the destinations, keeping the scheme
    // list as it is.
    return choose(&ConfigurationToolchainChoices::m_selectedScheme,
                  scheme,
                  {&ConfigurationToolchainChoices::m_selectedDestinationID},
                  &ConfigurationToolchainLoads::reloadDestinations);
}

bool ConfigurationToolchainChoices::selectDestination(const QString &id)
{
    // A destination has no dependents and nothing to reload.
    return choose(&ConfigurationToolchainChoices::m_selectedDestinationID, id, {}, nullptr);
}

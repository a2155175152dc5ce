#include "ViewModels/Configuration/ConfigurationToolchainChoices.h"

#include "Models/StandardOrder.h"
#include "ViewModels/Configuration/DestinationReconciliation.h"

#include <algorithm>

namespace {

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
    , m_services(std::move(services))
{ }

ConfigurationToolchainChoices::~ConfigurationToolchainChoices()
{
    m_loadStop.request_stop();
    m_inspectionStop.request_stop();
}

template<typename T>
void ConfigurationToolchainChoices::assign(T &field, T value)
{
    field = std::move(value);
    Q_EMIT changed();
}

void ConfigurationToolchainChoices::setXcodes(QList<XcodeInstallation> xcodes)
{
    assign(m_xcodes, std::move(xcodes));
}

void ConfigurationToolchainChoices::addXcode(const XcodeInstallation &xcode)
{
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

std::stop_token ConfigurationToolchainChoices::replaceLoad()
{
    m_loadStop.request_stop();
    m_loadStop = std::stop_source();
    m_isQuerying = false;
    return m_loadStop.get_token();
}

void ConfigurationToolchainChoices::stopLoad()
{
    replaceLoad();
}

void ConfigurationToolchainChoices::abandonLoad()
{
    const bool wasQuerying = m_isQuerying;
    replaceLoad();
    if (wasQuerying)
        settleLoading();
}

void ConfigurationToolchainChoices::settleLoading()
{
    setLoading(m_isQuerying || m_inspections > 0);
}

void ConfigurationToolchainChoices::finishLoad(const ConfigurationEditorError &error)
{
    if (error.isCancellation())
        return;
    m_isQuerying = false;
    Q_EMIT messageReported(error.description());
    setLoading(false);
}

bool ConfigurationToolchainChoices::chooseXcode()
{
    const std::optional<QUrl> application = m_services.chooseXcodeApplication();
    if (!application)
        return false;
    inspectXcode(*application);
    return true;
}

bool ConfigurationToolchainChoices::selectXcode(const QString &id)
{
    if (m_selectedXcodeID == id)
        return false;
    setSelectedXcodeID(id);
    reloadSchemes();
    return true;
}

bool ConfigurationToolchainChoices::chooseProject()
{
    const std::optional<QUrl> location = m_services.chooseProjectContainer();
    if (!location)
        return false;
    const std::expected<QList<ProjectContainer>, ProjectDiscoveryError> found
            = m_services.discoverContainers(*location);
    if (!found) {
        Q_EMIT messageReported(found.error().description());
        return false;
    }
    setContainers(*found);
    setSelectedContainerID(found->isEmpty() ? QString() : found->first().id());
    setSelectedScheme(QString());
    setSelectedDestinationID(QString());
    Q_EMIT messageReported(std::nullopt);
    reloadSchemes();
    return true;
}

bool ConfigurationToolchainChoices::selectContainer(const QString &id)
{
    if (m_selectedContainerID == id)
        return false;
    setSelectedContainerID(id);
    setSelectedScheme(QString());
    setSelectedDestinationID(QString());
    reloadSchemes();
    return true;
}

bool ConfigurationToolchainChoices::selectScheme(const QString &scheme)
{
    if (m_selectedScheme == scheme)
        return false;
    setSelectedScheme(scheme);
    setSelectedDestinationID(QString());
    reloadDestinations();
    return true;
}

bool ConfigurationToolchainChoices::selectDestination(const QString &id)
{
    if (m_selectedDestinationID == id)
        return false;
    setSelectedDestinationID(id);
    return true;
}

void ConfigurationToolchainChoices::discoverInstallations()
{
    runDiscovery(Self(this), m_inspectionStop.get_token());
}

QCoro::Task<> ConfigurationToolchainChoices::runDiscovery(Self self, std::stop_token stopToken)
{
    if (!self)
        co_return;
    ++self->m_inspections;
    self->setLoading(true);
    QCoro::Task<QList<XcodeInstallation>> discovery
            = self->m_services.discoverInstallations(stopToken);
    QList<XcodeInstallation> discovered = co_await std::move(discovery);
    if (!self)
        co_return;
    --self->m_inspections;

    // An installation the user chose or a loaded configuration brought while discovery ran
    // stays, after the discovered ones.
    for (const XcodeInstallation &known : std::as_const(self->m_xcodes)) {
        if (!findByID(discovered, known.id()))
            discovered << known;
    }
    self->setXcodes(discovered);
    self->settleLoading();
    Q_EMIT self->installationsDiscovered();
}

void ConfigurationToolchainChoices::inspectXcode(QUrl application)
{
    setLoading(true);
    Q_EMIT messageReported(std::nullopt);
    replaceLoad();
    runInspection(Self(this), std::move(application), m_inspectionStop.get_token());
}

QCoro::Task<> ConfigurationToolchainChoices::runInspection(Self self,
                                                           QUrl application,
                                                           std::stop_token stopToken)
{
    if (!self)
        co_return;
    ++self->m_inspections;
    QCoro::Task<std::optional<QString>> current
            = self->m_services.currentDeveloperDirectory(stopToken);
    std::optional<QString> currentDeveloperDirectory = co_await std::move(current);
    if (!self)
        co_return;
    QCoro::Task<std::optional<XcodeInstallation>> inspection
            = self->m_services.installation(application, currentDeveloperDirectory, stopToken);
    const std::optional<XcodeInstallation> installation = co_await std::move(inspection);
    if (!self)
        co_return;
    --self->m_inspections;
    // Once the inspection has answered its result applies, even when a newer load started
    // meanwhile: the user chose this installation after everything that was running then.
    if (!installation) {
        self->settleLoading();
        Q_EMIT self->messageReported(
                QStringLiteral("That application does not contain a complete Xcode developer "
                               "directory."));
        co_return;
    }
    if (!findByID(self->m_xcodes, installation->id())) {
        QList<XcodeInstallation> xcodes = self->m_xcodes;
        xcodes << *installation;
        std::stable_sort(xcodes.begin(),
                         xcodes.end(),
                         [](const XcodeInstallation &a, const XcodeInstallation &b) {
                             return StandardOrder::lessThan(b.displayName(), a.displayName());
                         });
        self->setXcodes(std::move(xcodes));
    }
    self->setSelectedXcodeID(installation->id());
    self->setLoading(false);
    self->reloadSchemes();
}

void ConfigurationToolchainChoices::reloadSchemes()
{
    const std::stop_token stopToken = replaceLoad();
    const std::optional<XcodeInstallation> xcode = selectedXcode();
    const std::optional<ProjectContainer> container = selectedContainer();
    if (!xcode || !container) {
        setLoading(false);
        return;
    }
    m_isQuerying = true;
    runSchemes(Self(this),
               *xcode,
               *container,
               m_selectedScheme,
               m_selectedBuildConfiguration,
               stopToken);
}

void ConfigurationToolchainChoices::reloadDestinations()
{
    const bool wasQuerying = m_isQuerying;
    const std::stop_token stopToken = replaceLoad();
    const std::optional<XcodeInstallation> xcode = selectedXcode();
    const std::optional<ProjectContainer> container = selectedContainer();
    if (!xcode || !container || m_selectedScheme.isEmpty()) {
        if (wasQuerying)
            settleLoading();
        return;
    }
    m_isQuerying = true;
    runDestinations(Self(this), *xcode, *container, m_selectedScheme, stopToken);
}

QCoro::Task<> ConfigurationToolchainChoices::runSchemes(Self self,
                                                        XcodeInstallation xcode,
                                                        ProjectContainer container,
                                                        QString previousScheme,
                                                        QString previousBuildConfiguration,
                                                        std::stop_token stopToken)
{
    if (!self)
        co_return;
    self->setLoading(true);
    Q_EMIT self->messageReported(std::nullopt);
    QCoro::Task<std::expected<SchemeList, XcodeProjectError>> query
            = self->m_services.listSchemes(xcode, container.path, container.kind, stopToken);
    const std::expected<SchemeList, XcodeProjectError> listed = co_await std::move(query);
    if (!self || stopToken.stop_requested())
        co_return;
    if (!listed) {
        self->finishLoad(ConfigurationEditorError::projectQuery(listed.error()));
        co_return;
    }
    if (self->m_selectedXcodeID != xcode.id() || self->m_selectedContainerID != container.path)
        co_return;

    self->setSchemes(listed->schemes);
    self->setBuildConfigurations(listed->buildConfigurations);
    const QStringList &schemes = listed->schemes;
    self->setSelectedScheme(schemes.contains(previousScheme) ? previousScheme : schemes.value(0));
    const QStringList &configurations = listed->buildConfigurations;
    if (configurations.contains(previousBuildConfiguration))
        self->setSelectedBuildConfiguration(previousBuildConfiguration);
    else if (configurations.contains(debugConfiguration()) || configurations.isEmpty())
        self->setSelectedBuildConfiguration(debugConfiguration());
    else
        self->setSelectedBuildConfiguration(configurations.first());

    if (self->m_selectedScheme.isEmpty()) {
        self->finishLoad(ConfigurationEditorError::noSchemes());
        co_return;
    }
    QCoro::Task<std::expected<void, ConfigurationEditorError>> destinations
            = fetchDestinations(self, xcode, container, self->m_selectedScheme, stopToken);
    const std::expected<void, ConfigurationEditorError> fetched = co_await std::move(destinations);
    if (!self)
        co_return;
    if (!fetched) {
        self->finishLoad(fetched.error());
        co_return;
    }
    self->m_isQuerying = false;
    self->setLoading(false);
}

QCoro::Task<> ConfigurationToolchainChoices::runDestinations(Self self,
                                                             XcodeInstallation xcode,
                                                             ProjectContainer container,
                                                             QString scheme,
                                                             std::stop_token stopToken)
{
    if (!self)
        co_return;
    self->setLoading(true);
    Q_EMIT self->messageReported(std::nullopt);
    QCoro::Task<std::expected<void, ConfigurationEditorError>> destinations = fetchDestinations(
            self, std::move(xcode), std::move(container), std::move(scheme), stopToken);
    const std::expected<void, ConfigurationEditorError> fetched = co_await std::move(destinations);
    if (!self)
        co_return;
    if (!fetched) {
        self->finishLoad(fetched.error());
        co_return;
    }
    self->m_isQuerying = false;
    self->setLoading(false);
}

QCoro::Task<std::expected<void, ConfigurationEditorError>>
ConfigurationToolchainChoices::fetchDestinations(Self self,
                                                 XcodeInstallation xcode,
                                                 ProjectContainer container,
                                                 QString scheme,
                                                 std::stop_token stopToken)
{
    const std::optional<RunDestination> previous = self->selectedDestination();
    QCoro::Task<std::expected<QList<RunDestination>, XcodeProjectError>> query
            = self->m_services.destinations(
                    xcode, container.path, container.kind, scheme, stopToken);
    const std::expected<QList<RunDestination>, XcodeProjectError> listed
            = co_await std::move(query);
    if (!self || stopToken.stop_requested())
        co_return std::unexpected(ConfigurationEditorError::cancelled());
    if (!listed)
        co_return std::unexpected(ConfigurationEditorError::projectQuery(listed.error()));
    if (self->m_selectedXcodeID != xcode.id() || self->m_selectedContainerID != container.path
        || self->m_selectedScheme != scheme)
        co_return {};

    ReconciledDestinations reconciled
            = reconcileDestinations(orderedDestinations(*listed), previous);
    self->setDestinations(std::move(reconciled.destinations));
    self->setSelectedDestinationID(std::move(reconciled.selectedDestinationID));
    self->setInheritedLaunchSettings(
            self->m_services.launchSettings(container.path, container.kind, scheme));
    if (listed->isEmpty() && !previous)
        co_return std::unexpected(ConfigurationEditorError::noRunnableDestination());
    co_return {};
}

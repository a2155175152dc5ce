#include "ConfigurationEditorModel.h"

#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/DestinationReconciliation.h"
#include "ViewModels/Configuration/LaunchOptionsText.h"

#include <QTimer>

#include <algorithm>

namespace {

const QString debugConfiguration = QStringLiteral("Debug");

QStringList defaultBuildConfigurations()
{
    return {debugConfiguration, QStringLiteral("Release")};
}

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

ConfigurationEditorModel::ConfigurationEditorModel(ConfigurationStore *store,
                                                   ConfigurationEditorServices services,
                                                   QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_services(std::move(services))
    , m_buildConfigurations(defaultBuildConfigurations())
    , m_selectedBuildConfiguration(debugConfiguration)
    , m_draftID(QUuid::createUuid())
    , m_createdAt(QDateTime::currentDateTimeUtc())
{
    if (const std::optional<RunnerConfiguration> active = m_store->activeConfiguration())
        m_selectedSavedConfigurationID = active->id;
    connect(m_store,
            &ConfigurationStore::snapshotChanged,
            this,
            &ConfigurationEditorModel::storeChanged);
    connect(m_store,
            &ConfigurationStore::persistenceStateChanged,
            this,
            &ConfigurationEditorModel::persistenceStateChanged);
}

ConfigurationEditorModel::~ConfigurationEditorModel()
{
    flushPendingSave();
    m_loadStop.request_stop();
    m_inspectionStop.request_stop();
}

void ConfigurationEditorModel::flushPendingSave()
{
    if (!m_autosaveTimer || !m_autosaveTimer->isActive())
        return;
    m_autosaveTimer->stop();
    autosaveIfNeeded();
}

template<typename T>
void ConfigurationEditorModel::assign(T &field, T value, void (ConfigurationEditorModel::*signal)())
{
    const bool differs = !(field == value);
    field = std::move(value);
    if (differs)
        Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

void ConfigurationEditorModel::setSelectedSavedConfigurationID(std::optional<QUuid> id)
{
    assign(m_selectedSavedConfigurationID,
           std::move(id),
           &ConfigurationEditorModel::selectedSavedConfigurationIDChanged);
}

void ConfigurationEditorModel::assignName(QString name)
{
    assign(m_name, std::move(name), &ConfigurationEditorModel::nameChanged);
}

void ConfigurationEditorModel::setXcodes(QList<XcodeInstallation> xcodes)
{
    assign(m_xcodes, std::move(xcodes), &ConfigurationEditorModel::xcodesChanged);
}

void ConfigurationEditorModel::setSelectedXcodeID(QString id)
{
    assign(m_selectedXcodeID, std::move(id), &ConfigurationEditorModel::selectedXcodeIDChanged);
}

void ConfigurationEditorModel::setContainers(QList<ProjectContainer> containers)
{
    assign(m_containers, std::move(containers), &ConfigurationEditorModel::containersChanged);
}

void ConfigurationEditorModel::setSelectedContainerID(QString id)
{
    assign(m_selectedContainerID,
           std::move(id),
           &ConfigurationEditorModel::selectedContainerIDChanged);
}

void ConfigurationEditorModel::setSchemes(QStringList schemes)
{
    assign(m_schemes, std::move(schemes), &ConfigurationEditorModel::schemesChanged);
}

void ConfigurationEditorModel::setSelectedScheme(QString scheme)
{
    assign(m_selectedScheme, std::move(scheme), &ConfigurationEditorModel::selectedSchemeChanged);
}

void ConfigurationEditorModel::setBuildConfigurations(QStringList buildConfigurations)
{
    assign(m_buildConfigurations,
           std::move(buildConfigurations),
           &ConfigurationEditorModel::buildConfigurationsChanged);
}

void ConfigurationEditorModel::assignSelectedBuildConfiguration(QString buildConfiguration)
{
    assign(m_selectedBuildConfiguration,
           std::move(buildConfiguration),
           &ConfigurationEditorModel::selectedBuildConfigurationChanged);
}

void ConfigurationEditorModel::setDestinations(QList<RunDestination> destinations)
{
    assign(m_destinations, std::move(destinations), &ConfigurationEditorModel::destinationsChanged);
}

void ConfigurationEditorModel::setSelectedDestinationID(QString id)
{
    assign(m_selectedDestinationID,
           std::move(id),
           &ConfigurationEditorModel::selectedDestinationIDChanged);
}

void ConfigurationEditorModel::assignInheritsSchemeLaunchSettings(bool inherits)
{
    assign(m_inheritsSchemeLaunchSettings,
           inherits,
           &ConfigurationEditorModel::inheritsSchemeLaunchSettingsChanged);
}

void ConfigurationEditorModel::setInheritedLaunchSettings(LaunchSettings settings)
{
    assign(m_inheritedLaunchSettings,
           std::move(settings),
           &ConfigurationEditorModel::inheritedLaunchSettingsChanged);
}

void ConfigurationEditorModel::assignAdditionalArgumentsText(QString text)
{
    assign(m_additionalArgumentsText,
           std::move(text),
           &ConfigurationEditorModel::additionalArgumentsTextChanged);
}

void ConfigurationEditorModel::assignEnvironmentOverridesText(QString text)
{
    assign(m_environmentOverridesText,
           std::move(text),
           &ConfigurationEditorModel::environmentOverridesTextChanged);
}

void ConfigurationEditorModel::assignAllowProvisioningUpdates(bool allow)
{
    assign(m_allowProvisioningUpdates,
           allow,
           &ConfigurationEditorModel::allowProvisioningUpdatesChanged);
}

void ConfigurationEditorModel::assignUninstallSimulatorAppBeforeRun(bool uninstall)
{
    assign(m_uninstallSimulatorAppBeforeRun,
           uninstall,
           &ConfigurationEditorModel::uninstallSimulatorAppBeforeRunChanged);
}

void ConfigurationEditorModel::setLoading(bool loading)
{
    assign(m_isLoading, loading, &ConfigurationEditorModel::isLoadingChanged);
}

void ConfigurationEditorModel::setErrorMessage(std::optional<QString> message)
{
    if (message != m_shownWriteError)
        m_shownWriteError.reset();
    assign(m_errorMessage, std::move(message), &ConfigurationEditorModel::errorMessageChanged);
}

void ConfigurationEditorModel::noteUserEdit()
{
    ++m_userChangeCount;
    m_hasOwnEdits = true;
}

void ConfigurationEditorModel::setName(const QString &name)
{
    noteUserEdit();
    assignName(name);
}

void ConfigurationEditorModel::setSelectedBuildConfiguration(const QString &buildConfiguration)
{
    noteUserEdit();
    assignSelectedBuildConfiguration(buildConfiguration);
}

void ConfigurationEditorModel::setInheritsSchemeLaunchSettings(bool inherits)
{
    noteUserEdit();
    assignInheritsSchemeLaunchSettings(inherits);
}

void ConfigurationEditorModel::setAdditionalArgumentsText(const QString &text)
{
    noteUserEdit();
    assignAdditionalArgumentsText(text);
}

void ConfigurationEditorModel::setEnvironmentOverridesText(const QString &text)
{
    noteUserEdit();
    assignEnvironmentOverridesText(text);
}

void ConfigurationEditorModel::setAllowProvisioningUpdates(bool allow)
{
    noteUserEdit();
    assignAllowProvisioningUpdates(allow);
}

void ConfigurationEditorModel::setUninstallSimulatorAppBeforeRun(bool uninstall)
{
    noteUserEdit();
    assignUninstallSimulatorAppBeforeRun(uninstall);
}

std::optional<XcodeInstallation> ConfigurationEditorModel::selectedXcode() const
{
    return findByID(m_xcodes, m_selectedXcodeID);
}

std::optional<ProjectContainer> ConfigurationEditorModel::selectedContainer() const
{
    return findByID(m_containers, m_selectedContainerID);
}

std::optional<RunDestination> ConfigurationEditorModel::selectedDestination() const
{
    return findByID(m_destinations, m_selectedDestinationID);
}

ConfigurationSidebarItem ConfigurationEditorModel::sidebarItem() const
{
    return ConfigurationSidebarItem{m_selectedSavedConfigurationID};
}

bool ConfigurationEditorModel::isActiveConfigurationSelected() const
{
    const std::optional<RunnerConfiguration> active = m_store->activeConfiguration();
    return m_selectedSavedConfigurationID && active
            && active->id == *m_selectedSavedConfigurationID;
}

void ConfigurationEditorModel::start()
{
    if (m_didStart)
        return;
    m_didStart = true;

    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setObjectName(QStringLiteral("autosaveDebounce"));
    m_autosaveTimer->setSingleShot(true);
    m_autosaveTimer->setInterval(autosaveDelayMilliseconds);
    connect(this, &ConfigurationEditorModel::changed, m_autosaveTimer, qOverload<>(&QTimer::start));
    connect(m_autosaveTimer, &QTimer::timeout, this, &ConfigurationEditorModel::autosaveIfNeeded);

    runStart(Self(this), m_inspectionStop.get_token());
}

QCoro::Task<> ConfigurationEditorModel::runStart(Self self, std::stop_token stopToken)
{
    if (!self)
        co_return;
    ++self->m_inspections;
    self->setLoading(true);
    const quint64 changesBefore = self->m_userChangeCount;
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

    if (self->m_userChangeCount == changesBefore) {
        if (const std::optional<RunnerConfiguration> active = self->m_store->activeConfiguration())
            self->load(*active);
        else
            self->newDraft();
    } else if (self->m_selectedXcodeID.isEmpty() && !self->m_xcodes.isEmpty()) {
        // The user's choices stay; the draft still needs an installation to list its project.
        self->setSelectedXcodeID(self->m_xcodes.first().id());
        if (self->selectedContainer())
            self->reloadSchemes();
    }
    if (self->m_xcodes.isEmpty())
        self->setErrorMessage(
                QStringLiteral("No full Xcode installation was found. Choose Xcode manually."));
}

std::stop_token ConfigurationEditorModel::replaceLoad()
{
    m_loadStop.request_stop();
    m_loadStop = std::stop_source();
    m_isQuerying = false;
    return m_loadStop.get_token();
}

void ConfigurationEditorModel::settleLoading()
{
    setLoading(m_isQuerying || m_inspections > 0);
}

void ConfigurationEditorModel::newDraft()
{
    flushPendingSave();
    ++m_userChangeCount;
    const bool wasQuerying = m_isQuerying;
    replaceLoad();
    if (wasQuerying)
        settleLoading();

    setSelectedSavedConfigurationID(std::nullopt);
    m_draftID = QUuid::createUuid();
    m_createdAt = QDateTime::currentDateTimeUtc();
    setBaseline(std::nullopt);

    assignName(QString());
    setContainers({});
    setSelectedContainerID(QString());
    setSchemes({});
    setSelectedScheme(QString());
    setBuildConfigurations(defaultBuildConfigurations());
    assignSelectedBuildConfiguration(debugConfiguration);
    setDestinations({});
    setSelectedDestinationID(QString());
    assignInheritsSchemeLaunchSettings(true);
    setInheritedLaunchSettings(LaunchSettings::empty());
    assignAdditionalArgumentsText(QString());
    assignEnvironmentOverridesText(QString());
    assignAllowProvisioningUpdates(false);
    assignUninstallSimulatorAppBeforeRun(false);
    setErrorMessage(std::nullopt);

    setSelectedXcodeID(m_xcodes.isEmpty() ? QString() : m_xcodes.first().id());
}

void ConfigurationEditorModel::load(const RunnerConfiguration &asked)
{
    // Copied first: `asked` may be an element of the store's snapshot, which the pending save
    // replaces; and after it the store may hold a newer copy of the one asked for.
    RunnerConfiguration configuration = asked;
    flushPendingSave();
    for (const RunnerConfiguration &stored : m_store->snapshot().configurations) {
        if (stored.id == configuration.id)
            configuration = stored;
    }
    ++m_userChangeCount;
    replaceLoad();

    setSelectedSavedConfigurationID(configuration.id);
    m_draftID = configuration.id;
    m_createdAt = configuration.createdAt;
    setBaseline(configuration);
    assignName(configuration.name);

    if (!findByID(m_xcodes, configuration.xcode.id())) {
        QList<XcodeInstallation> xcodes = m_xcodes;
        xcodes << configuration.xcode;
        setXcodes(std::move(xcodes));
    }
    setSelectedXcodeID(configuration.xcode.id());
    setContainers({configuration.container});
    setSelectedContainerID(configuration.container.id());
    setSchemes({configuration.scheme});
    setSelectedScheme(configuration.scheme);
    setBuildConfigurations({configuration.buildConfiguration});
    assignSelectedBuildConfiguration(configuration.buildConfiguration);
    setDestinations({configuration.destination});
    setSelectedDestinationID(configuration.destination.id());
    assignInheritsSchemeLaunchSettings(configuration.inheritsSchemeLaunchSettings);
    assignAdditionalArgumentsText(
            LaunchOptionsText::argumentsText(configuration.additionalLaunchArguments));
    assignEnvironmentOverridesText(
            LaunchOptionsText::environmentText(configuration.environmentOverrides));
    assignAllowProvisioningUpdates(configuration.allowProvisioningUpdates);
    assignUninstallSimulatorAppBeforeRun(configuration.destination.kind()
                                                 == RunDestinationKind::simulator
                                         && configuration.uninstallSimulatorAppBeforeRun);
    setErrorMessage(std::nullopt);

    reloadSchemes();
}

void ConfigurationEditorModel::reloadSchemes()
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

void ConfigurationEditorModel::reloadDestinations()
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

void ConfigurationEditorModel::finishLoad(const ConfigurationEditorError &error)
{
    if (error.isCancellation())
        return;
    m_isQuerying = false;
    setErrorMessage(error.description());
    setLoading(false);
}

QCoro::Task<> ConfigurationEditorModel::runSchemes(Self self,
                                                   XcodeInstallation xcode,
                                                   ProjectContainer container,
                                                   QString previousScheme,
                                                   QString previousBuildConfiguration,
                                                   std::stop_token stopToken)
{
    if (!self)
        co_return;
    self->setLoading(true);
    self->setErrorMessage(std::nullopt);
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
        self->assignSelectedBuildConfiguration(previousBuildConfiguration);
    else if (configurations.contains(debugConfiguration) || configurations.isEmpty())
        self->assignSelectedBuildConfiguration(debugConfiguration);
    else
        self->assignSelectedBuildConfiguration(configurations.first());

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

QCoro::Task<> ConfigurationEditorModel::runDestinations(Self self,
                                                        XcodeInstallation xcode,
                                                        ProjectContainer container,
                                                        QString scheme,
                                                        std::stop_token stopToken)
{
    if (!self)
        co_return;
    self->setLoading(true);
    self->setErrorMessage(std::nullopt);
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
ConfigurationEditorModel::fetchDestinations(Self self,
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

std::optional<RunnerConfiguration> ConfigurationEditorModel::storedConfiguration() const
{
    if (!m_selectedSavedConfigurationID)
        return std::nullopt;
    for (const RunnerConfiguration &configuration : m_store->snapshot().configurations) {
        if (configuration.id == *m_selectedSavedConfigurationID)
            return configuration;
    }
    return std::nullopt;
}

void ConfigurationEditorModel::setBaseline(std::optional<RunnerConfiguration> configuration)
{
    m_baseline = std::move(configuration);
    m_hasOwnEdits = false;
}

void ConfigurationEditorModel::storeChanged()
{
    Q_EMIT changed();
    if (m_isWritingToStore || !m_baseline)
        return;
    // Another writer (the socket, onboarding, another editor) changed the configuration under
    // edit. Without edits of our own we show what is stored now instead of writing our stale
    // copy back over it; with edits, the next save puts only ours on top of theirs.
    const std::optional<RunnerConfiguration> stored = storedConfiguration();
    if (!stored || *stored == *m_baseline || m_hasOwnEdits)
        return;
    load(*stored);
}

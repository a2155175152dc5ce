#include "ConfigurationEditorModel.h"

#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/LaunchOptionsText.h"

#include <QTimer>

ConfigurationEditorModel::ConfigurationEditorModel(ConfigurationStore *store,
                                                   ConfigurationEditorServices services,
                                                   QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_services(services)
    , m_choices(new ConfigurationToolchainChoices(std::move(services), this))
    , m_draftID(QUuid::createUuid())
    , m_createdAt(QDateTime::currentDateTimeUtc())
{
    if (const std::optional<RunnerConfiguration> active = m_store->activeConfiguration())
        m_selectedSavedConfigurationID = active->id;
    connect(m_choices,
            &ConfigurationToolchainChoices::changed,
            this,
            &ConfigurationEditorModel::changed);
    connect(m_choices,
            &ConfigurationToolchainChoices::destinationsChanged,
            this,
            &ConfigurationEditorModel::destinationsChanged);
    connect(m_choices,
            &ConfigurationToolchainChoices::messageReported,
            this,
            &ConfigurationEditorModel::setErrorMessage);
    connect(m_choices,
            &ConfigurationToolchainChoices::installationsDiscovered,
            this,
            &ConfigurationEditorModel::installationsDiscovered);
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
    // The choices stop their loads while everything they report to still stands.
    delete m_choices;
}

void ConfigurationEditorModel::flushPendingSave()
{
    if (!m_autosaveTimer || !m_autosaveTimer->isActive())
        return;
    m_autosaveTimer->stop();
    if (isLoading())
        storeTypedEdits();
    else
        autosaveIfNeeded();
}

template<typename T>
void ConfigurationEditorModel::assign(T &field, T value)
{
    field = std::move(value);
    Q_EMIT changed();
}

void ConfigurationEditorModel::setSelectedSavedConfigurationID(std::optional<QUuid> id)
{
    assign(m_selectedSavedConfigurationID, std::move(id));
}

void ConfigurationEditorModel::assignName(QString name)
{
    assign(m_draft.name, std::move(name));
}

void ConfigurationEditorModel::assignInheritsSchemeLaunchSettings(bool inherits)
{
    assign(m_draft.inheritsSchemeLaunchSettings, inherits);
}

void ConfigurationEditorModel::assignAdditionalArgumentsText(QString text)
{
    assign(m_draft.additionalArgumentsText, std::move(text));
}

void ConfigurationEditorModel::assignEnvironmentOverridesText(QString text)
{
    assign(m_draft.environmentOverridesText, std::move(text));
}

void ConfigurationEditorModel::assignAllowProvisioningUpdates(bool allow)
{
    assign(m_draft.allowProvisioningUpdates, allow);
}

void ConfigurationEditorModel::assignUninstallSimulatorAppBeforeRun(bool uninstall)
{
    assign(m_draft.uninstallSimulatorAppBeforeRun, uninstall);
}

void ConfigurationEditorModel::setErrorMessage(std::optional<QString> message)
{
    assign(m_errorMessage, std::move(message));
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
    m_choices->setSelectedBuildConfiguration(buildConfiguration);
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

QList<RunnerConfiguration> ConfigurationEditorModel::savedConfigurations() const
{
    return m_store->snapshot().configurations;
}

std::optional<QUuid> ConfigurationEditorModel::activeConfigurationID() const
{
    return m_store->snapshot().activeConfigurationID;
}

std::optional<RunnerConfiguration> ConfigurationEditorModel::savedConfiguration(
        const QUuid &id) const
{
    for (const RunnerConfiguration &configuration : m_store->snapshot().configurations) {
        if (configuration.id == id)
            return configuration;
    }
    return std::nullopt;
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

    m_changesBeforeDiscovery = m_userChangeCount;
    m_choices->discoverInstallations();
}

void ConfigurationEditorModel::installationsDiscovered()
{
    const QList<XcodeInstallation> xcodes = m_choices->xcodes();
    if (m_userChangeCount == m_changesBeforeDiscovery) {
        if (const std::optional<RunnerConfiguration> active = m_store->activeConfiguration())
            load(*active);
        else
            newDraft();
    } else if (m_choices->selectedXcodeID().isEmpty() && !xcodes.isEmpty()) {
        // The user's choices stay; the draft still needs an installation to list its project.
        m_choices->setSelectedXcodeID(xcodes.first().id());
        if (selectedContainer())
            reloadSchemes();
    }
    if (m_choices->xcodes().isEmpty())
        setErrorMessage(
                QStringLiteral("No full Xcode installation was found. Choose Xcode manually."));
}

void ConfigurationEditorModel::newDraft()
{
    flushPendingSave();
    ++m_userChangeCount;
    m_choices->abandonLoad();

    setSelectedSavedConfigurationID(std::nullopt);
    m_draftID = QUuid::createUuid();
    m_createdAt = QDateTime::currentDateTimeUtc();
    setBaseline(std::nullopt);

    assignName(QString());
    m_choices->setContainers({});
    m_choices->setSelectedContainerID(QString());
    m_choices->setSchemes({});
    m_choices->setSelectedScheme(QString());
    m_choices->setBuildConfigurations(ConfigurationToolchainChoices::defaultBuildConfigurations());
    m_choices->setSelectedBuildConfiguration(ConfigurationToolchainChoices::debugConfiguration());
    m_choices->setDestinations({});
    m_choices->setSelectedDestinationID(QString());
    assignInheritsSchemeLaunchSettings(true);
    m_choices->setInheritedLaunchSettings(LaunchSettings::empty());
    assignAdditionalArgumentsText(QString());
    assignEnvironmentOverridesText(QString());
    assignAllowProvisioningUpdates(false);
    assignUninstallSimulatorAppBeforeRun(false);
    setErrorMessage(std::nullopt);

    const QList<XcodeInstallation> xcodes = m_choices->xcodes();
    m_choices->setSelectedXcodeID(xcodes.isEmpty() ? QString() : xcodes.first().id());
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
    m_choices->stopLoad();

    setSelectedSavedConfigurationID(configuration.id);
    m_draftID = configuration.id;
    m_createdAt = configuration.createdAt;
    setBaseline(configuration);
    assignName(configuration.name);

    m_choices->addXcode(configuration.xcode);
    m_choices->setSelectedXcodeID(configuration.xcode.id());
    m_choices->setContainers({configuration.container});
    m_choices->setSelectedContainerID(configuration.container.id());
    m_choices->setSchemes({configuration.scheme});
    m_choices->setSelectedScheme(configuration.scheme);
    m_choices->setBuildConfigurations({configuration.buildConfiguration});
    m_choices->setSelectedBuildConfiguration(configuration.buildConfiguration);
    m_choices->setDestinations({configuration.destination});
    m_choices->setSelectedDestinationID(configuration.destination.id());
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

#pragma once

#include <QUrl>

#include <memory>

class AppSettingsModels;
class ConfigurationStore;
class PendingWriteRetry;
class ProjectTrustStore;
class RunLogStore;
class SimulatorService;
struct AppEnvironment;

// The stores and services the application makes first, in this order, and keeps for the life of
// the process: the configurations, the run log, project trust, the settings models, the
// simulator service, and the retry of the writes that failed (watching the two stores; the
// operation store joins it once it is made). Main thread only.
class AppStores
{
public:
    AppStores(const AppEnvironment &environment, const QUrl &bundledCommandLineTool);
    ~AppStores();

    ConfigurationStore *configurationStore() const { return m_configurationStore.get(); }
    RunLogStore *logStore() const { return m_logStore.get(); }
    ProjectTrustStore *trustStore() const { return m_trustStore.get(); }
    AppSettingsModels *settingsModels() const { return m_settingsModels.get(); }
    // Shared with the command service, which takes it as its simulator capability.
    const std::shared_ptr<SimulatorService> &simulatorService() const { return m_simulatorService; }
    PendingWriteRetry *pendingWrites() const { return m_pendingWrites.get(); }

private:
    std::unique_ptr<ConfigurationStore> m_configurationStore;
    std::unique_ptr<RunLogStore> m_logStore;
    std::unique_ptr<ProjectTrustStore> m_trustStore;
    std::unique_ptr<AppSettingsModels> m_settingsModels;
    std::shared_ptr<SimulatorService> m_simulatorService;
    std::unique_ptr<PendingWriteRetry> m_pendingWrites;
};

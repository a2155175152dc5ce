/*
 * Makes the long-lived stores and services in a set order and owns each until this object is
 * destroyed. The configuration and log stores must exist before PendingWriteRetry is told to watch
 * them. Members die in reverse order of declaration, so m_pendingWrites, declared last, is
 * destroyed before the stores it watches.
 */
#include "AppStores.h"

#include "App/AppEnvironment.h"
#include "App/AppSettingsModels.h"
#include "Platform/CrashReporterHangTrackingController.h"
#include "Process/ProcessRunner.h"
#include "Services/ConfigurationStore.h"
#include "Services/PendingWriteRetry.h"
#include "Services/ProjectTrustStore.h"
#include "Services/RunLogStore.h"
#include "Services/SimulatorService.h"

AppStores::AppStores(const AppEnvironment &environment, const QUrl &bundledCommandLineTool)
{
    const AppPaths &paths = environment.paths;
    // Thousands of configurations take longer to decode than the socket may wait for its first
    // answer: the store reads its file on a worker while the rest starts.
    m_configurationStore
            = std::make_unique<ConfigurationStore>(paths,
                                                   nullptr,
                                                   ConfigurationStore::DataWriter(),
                                                   ConfigurationStore::Clock(),
                                                   ConfigurationStore::Loading::onWorker);
    m_logStore = std::make_unique<RunLogStore>(paths);
    m_pendingWrites = std::make_unique<PendingWriteRetry>();
    // Both watches come after both stores are made; a store made later has to be added with its
    // own watch call.
    m_pendingWrites->watch(m_configurationStore.get());
    m_pendingWrites->watch(m_logStore.get());
    // The defaults pointer is dereferenced here, so the environment must carry one; the trust
    // store owns its own hang tracking controller.
    m_trustStore = std::make_unique<ProjectTrustStore>(
            *environment.defaults,
            std::make_unique<CrashReporterHangTrackingController>(),
            environment.trustAlertPresenter,
            ProjectTrustStore::defaultKey());
    // Built from the same environment as the stores above.
    m_settingsModels = std::make_unique<AppSettingsModels>(environment, bundledCommandLineTool);
    m_simulatorService = std::make_shared<SimulatorService>(environment.systemPaths,
                                                            std::make_shared<ProcessRunner>());
}

AppStores::~AppStores() = default;

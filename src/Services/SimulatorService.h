#pragma once

#include "Models/JsonDecodingError.h"
#include "Platform/PrivateFiles.h"
#include "Platform/SystemPaths.h"
#include "Process/Command.h"
#include "Services/SimulatorManaging.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>

class ConfigurationStore;
class ProcessRunning;
class SimulatorDestinationLifecycleCoordinating;
struct SimulatorDevice;

// The only part of the application that talks to simctl. It keeps no state beyond its runner:
// every operation builds its command ("xcrun simctl ..." with the installation's DEVELOPER_DIR and
// no working folder), runs it and reads the result, so several tasks may use it at once. It never
// cancels its runner itself; a stop requested on an operation's token interrupts that simctl.
class SimulatorService final : public SimulatorManaging
{
public:
    // `processRunner` runs every simctl of this service; a new ProcessRunner when none is given.
    explicit SimulatorService(SystemPaths systemPaths = SystemPaths::fromEnvironment(),
                              std::shared_ptr<ProcessRunning> processRunner = {});
    ~SimulatorService() override;

    QCoro::Task<CatalogResult> simulatorCatalog(XcodeInstallation xcode,
                                                std::stop_token stopToken = {}) override;
    QCoro::Task<MutationResult> createSimulator(QString name,
                                                QString deviceTypeIdentifier,
                                                QString runtimeIdentifier,
                                                XcodeInstallation xcode,
                                                std::stop_token stopToken = {}) override;
    QCoro::Task<MutationResult> cloneSimulator(QString udid,
                                               QString name,
                                               XcodeInstallation xcode,
                                               std::stop_token stopToken = {}) override;
    QCoro::Task<DeletionResult> deleteSimulator(QString udid,
                                                XcodeInstallation xcode,
                                                std::stop_token stopToken = {}) override;

    // What "simctl list -j" printed, as a catalog; no partial catalog on any error.
    [[nodiscard]] static JsonResult<SimulatorCatalog> makeCatalog(const QString &output);
    // The identifier "simctl create" and "clone" print: the last line that is not blank, trimmed,
    // taken as it is; none when every line is blank.
    static std::optional<QString> newSimulatorIdentifier(const QString &output);

    // Right after every successful listing, on the main thread: the unconfirmed deletion marks of
    // the simulators the listing shows as available are cleared (and a pending write of the
    // configuration file is retried), and the coordinator forgets any reservation or
    // unavailability of the simulators whose mark was cleared. A failed write leaves the
    // coordinator untouched.
    [[nodiscard]] static std::expected<void, PrivateFiles::WriteError>
    reconcileSimulatorDestinations(const QList<SimulatorDevice> &devices,
                                   ConfigurationStore &configurationStore,
                                   SimulatorDestinationLifecycleCoordinating &lifecycleCoordinator);

private:
    Command simctlCommand(const QStringList &arguments, const XcodeInstallation &xcode) const;
    static QCoro::Task<MutationResult> runMutation(std::shared_ptr<ProcessRunning> runner,
                                                   Command command,
                                                   QString operation,
                                                   std::stop_token stopToken);

    SystemPaths m_systemPaths;
    std::shared_ptr<ProcessRunning> m_processRunner;
};

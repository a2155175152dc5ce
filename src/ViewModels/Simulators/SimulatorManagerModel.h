#pragma once

#include "Models/RunnerConfiguration.h"
#include "Models/SimulatorCatalog.h"
#include "Models/XcodeInstallation.h"
#include "Platform/PrivateFiles.h"
#include "Services/SimulatorManaging.h"
#include "ViewModels/Simulators/SimulatorListingError.h"
#include "ViewModels/Simulators/SimulatorManagerError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

class ConfigurationStore;
class SimulatorDestinationLifecycleCoordinating;

// The simulator manager of one Xcode installation, for one presentation of its sheet: the last
// listing and its selection, the busy flags, the status and error lines, and the create,
// duplicate and delete operations (`SimulatorCreation`, `SimulatorDeletion`) with everything that
// keeps saved configurations and the run coordinator in step with what exists.
//
// Every listing it applies first reconciles the store and the coordinator (simulators listed as
// available lose an unconfirmed-deletion mark). The busy flags are tested and set with no
// suspension in between: a refresh is ignored while anything runs, and a mutation that passes
// its checks while anything runs returns false without a word. Refusals set the error line and
// clear the status line. Operations report their outcome through the published lines; their
// Boolean says whether the sheet that asked may close.
//
// The collaborators must outlive the model. Whoever starts an operation keeps the model alive
// until it returns; an operation whose model is gone stops at its next step. Main thread only;
// needs no display.
class SimulatorManagerModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SimulatorCatalog catalog READ catalog NOTIFY catalogChanged)
    Q_PROPERTY(std::optional<QString> selectedDeviceID READ selectedDeviceID WRITE
                       setSelectedDeviceID NOTIFY selectedDeviceIDChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY
                       errorMessageChanged)
    Q_PROPERTY(std::optional<QString> statusMessage READ statusMessage WRITE setStatusMessage NOTIFY
                       statusMessageChanged)
    Q_PROPERTY(int simulatorLifecycleRevision READ simulatorLifecycleRevision NOTIFY
                       simulatorLifecycleRevisionChanged)
    Q_PROPERTY(bool requiresMutationReview READ requiresMutationReview NOTIFY
                       requiresMutationReviewChanged)

public:
    // Lists nothing yet; follows the coordinator's lifecycle changes from now on. Every
    // collaborator is required.
    SimulatorManagerModel(
            XcodeInstallation xcode,
            std::optional<QString> preferredPlatform,
            std::optional<QString> initialDeviceIdentifier,
            ConfigurationStore *configurationStore,
            SimulatorManaging *simulatorService,
            SimulatorDestinationLifecycleCoordinating *destinationLifecycleCoordinator,
            std::function<void()> simulatorSetChanged,
            QObject *parent = nullptr);
    ~SimulatorManagerModel() override;

    const SimulatorCatalog &catalog() const { return m_catalog; }
    std::optional<QString> selectedDeviceID() const { return m_selectedDeviceID; }
    // The sidebar's choice; every assignment notifies.
    void setSelectedDeviceID(const std::optional<QString> &udid);
    bool isLoading() const { return m_isLoading; }
    bool isWorking() const { return m_isWorking; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString> &message);
    std::optional<QString> statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const std::optional<QString> &message);
    // Raised by one for every lifecycle change of the coordinator, whatever simulator it concerns.
    int simulatorLifecycleRevision() const { return m_simulatorLifecycleRevision; }
    bool requiresMutationReview() const { return m_requiresMutationReview; }

    const XcodeInstallation &xcode() const { return m_xcode; }
    std::optional<QString> preferredPlatform() const { return m_preferredPlatform; }
    std::optional<QString> initialDeviceIdentifier() const { return m_initialDeviceIdentifier; }
    SimulatorDestinationLifecycleCoordinating *destinationLifecycleCoordinator() const
    {
        return m_coordinator;
    }
    // The first load has been started; the manager view sets it once.
    bool didLoad() const { return m_didLoad; }
    void setDidLoad(bool didLoad) { m_didLoad = didLoad; }

    // The listed simulator with the selected UDID; none when nothing listed is selected.
    std::optional<SimulatorDevice> selectedDevice() const;
    // Saved configurations on this simulator (marked unavailable or not), by name.
    QList<RunnerConfiguration> affectedConfigurations(const SimulatorDevice &device) const;
    // The current build or run uses the simulator, as the lifecycle coordinator tells it now.
    bool isUsedByActiveOperation(const SimulatorDevice &device) const;
    // The delete confirmation's text, naming the configurations that will lose the destination.
    QString deletionMessage(const SimulatorDevice &device) const;
    // The device type the create sheet proposes for the runtime: the selected simulator's when
    // the runtime supports it, else the first iPhone type, else the first supported type.
    std::optional<SimulatorDeviceType> suggestedDeviceType(const QString &runtimeIdentifier) const;
    // "<name> Copy", then "<name> Copy 2", 3, ...: the first no listed simulator has in any case.
    QString suggestedDuplicateName(const SimulatorDevice &device) const;

    // Lists again and selects the requested simulator when listed, else keeps the selection when
    // still listed, else the first. A user-initiated refresh that succeeds also lifts a pending
    // review, tells the owner the set may have changed and says so on the status line.
    QCoro::Task<> refresh(std::optional<QString> selectingDeviceIdentifier,
                          bool userInitiated,
                          std::stop_token stopToken = {});
    // True when the simulator was made, or an uncertain answer was confirmed by a listing.
    QCoro::Task<bool> createSimulator(QString name,
                                      QString runtimeIdentifier,
                                      QString deviceTypeIdentifier,
                                      std::stop_token stopToken = {});
    QCoro::Task<bool> duplicateSimulator(SimulatorDevice source,
                                         QString name,
                                         std::stop_token stopToken = {});
    // True when the simulator is gone and its invalidation is saved.
    QCoro::Task<bool> deleteSimulator(SimulatorDevice device, std::stop_token stopToken = {});

Q_SIGNALS:
    void catalogChanged();
    // Sent by every applied listing, also when the selection stayed.
    void selectedDeviceIDChanged();
    void isLoadingChanged();
    void isWorkingChanged();
    void errorMessageChanged();
    void statusMessageChanged();
    void simulatorLifecycleRevisionChanged();
    void requiresMutationReviewChanged();
    // After any of the above: views redraw on it.
    void changed();

private:
    // Its operations, which test and set the busy flags and publish their outcome here.
    friend class SimulatorCreation;
    friend class SimulatorDeletion;

    using Self = QPointer<SimulatorManagerModel>;
    using WriteError = PrivateFiles::WriteError;
    using ListingResult = std::expected<void, SimulatorListingError>;
    using CatalogListing = std::expected<SimulatorCatalog, SimulatorListingError>;

    // Lists now; a listing that outlived its stopped task counts as cancelled.
    static QCoro::Task<CatalogListing> list(Self self, std::stop_token stopToken);
    // The listing's failure or a store that could not save its reconciliation.
    static QCoro::Task<ListingResult> reload(Self self,
                                             std::optional<QString> selectingDeviceIdentifier,
                                             std::stop_token stopToken);
    [[nodiscard]] std::expected<void, WriteError> applyCatalog(
            const SimulatorCatalog &catalog,
            const std::optional<QString> &selectingDeviceIdentifier);
    static QCoro::Task<> reloadAfterMutation(Self self,
                                             std::optional<QString> selectingDeviceIdentifier,
                                             QString statusMessage,
                                             std::stop_token stopToken);

    static QCoro::Task<> runRefresh(Self self,
                                    std::optional<QString> selectingDeviceIdentifier,
                                    bool userInitiated,
                                    std::stop_token stopToken);
    bool isBusy() const { return m_isLoading || m_isWorking; }
    bool isListed(const QString &udid) const;
    // Sets the error line, clears the status line, and answers false.
    bool refuse(const SimulatorManagerError &error);
    void setCatalog(const SimulatorCatalog &catalog);
    void setLoading(bool isLoading);
    void setWorking(bool isWorking);
    void setRequiresMutationReview(bool requiresMutationReview);
    void notifySimulatorSetChanged() const;

    SimulatorCatalog m_catalog;
    std::optional<QString> m_selectedDeviceID;
    bool m_isLoading = false;
    bool m_isWorking = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_statusMessage;
    int m_simulatorLifecycleRevision = 0;
    bool m_requiresMutationReview = false;

    XcodeInstallation m_xcode;
    std::optional<QString> m_preferredPlatform;
    std::optional<QString> m_initialDeviceIdentifier;
    ConfigurationStore *m_store;
    SimulatorManaging *m_simulatorService;
    SimulatorDestinationLifecycleCoordinating *m_coordinator;
    std::function<void()> m_simulatorSetChanged;
    bool m_didLoad = false;
};

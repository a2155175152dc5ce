#pragma once

#include "Services/SimulatorManaging.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroSignal>

#include <optional>

// The simulator set of one installation, in memory. A creation, cloning or deletion may be held
// open until release() so that a test can send more requests while it is suspended; its outcome
// is scripted, and a successful one changes the listing (unless told not to). Listings may be
// scripted one by one ahead of the set.
class FakeSimulatorService final : public QObject, public SimulatorManaging
{
    Q_OBJECT

public:
    SimulatorCatalog catalog;
    // Every listing fails with this while set.
    std::optional<SimulatorCatalogError> listingError;
    // Listings after the first successful mutation fail.
    bool listingFailsAfterMutation = false;
    // The next mutations fail with this (simctl still "ran" when the kind says so).
    std::optional<SimulatorMutationExecutionError> mutationError;
    // Mutations, or listings, wait for release().
    bool holdsMutations = false;
    bool holdsListings = false;
    // A successful mutation adds its simulator to the listing.
    bool listsNewSimulators = true;
    // Printed by the next successful mutation instead of a fresh UDID.
    std::optional<QString> nextIdentifier;
    // Added to the set by the next creation or cloning whatever its outcome, as simctl leaves
    // what it made behind when its answer is lost.
    QList<SimulatorDevice> devicesLeftByMutation;
    // Answered by the next listings, in order, before the set is listed again.
    QList<CatalogResult> scriptedListings;

    // What a deletion does to the set, whether it fails or not.
    enum class DeletionEffect { removes, keeps, makesUnavailable };
    DeletionEffect deletionEffect = DeletionEffect::removes;
    // Every deletion fails with this while set.
    std::optional<CommandRunnerError> deletionError;

    int listingCount = 0;
    QList<XcodeInstallation> listedInstallations;
    // Per listing: whether its stop token had been stopped when it was asked.
    QList<bool> listingStopRequested;
    QStringList deletions;
    QStringList mutations; // "create <name> <type> <runtime>", "clone <udid> <name>"
    QList<XcodeInstallation> mutationInstallations;
    int heldCount = 0;
    // The stop token of the latest create, clone or delete: whether its caller asked it to stop.
    std::stop_token lastMutationStop;

    void release() { Q_EMIT released(); }

    QCoro::Task<CatalogResult> simulatorCatalog(XcodeInstallation xcode,
                                                std::stop_token stopToken = {}) override
    {
        ++listingCount;
        listedInstallations << xcode;
        listingStopRequested << stopToken.stop_requested();
        if (holdsListings)
            co_await held();
        if (!scriptedListings.isEmpty())
            co_return scriptedListings.takeFirst();
        if (listingError)
            co_return std::unexpected(*listingError);
        if (listingFailsAfterMutation && m_mutated)
            co_return std::unexpected(SimulatorCatalogError::undecodableOutput(JsonDecodingError{
                    JsonDecodingError::Kind::notJson, {}, QStringLiteral("Segmentation fault")}));
        // A copy: QCoro's return_value moves from any non-const lvalue it is given.
        SimulatorCatalog listed = catalog;
        co_return listed;
    }

    QCoro::Task<MutationResult> createSimulator(QString name,
                                                QString deviceTypeIdentifier,
                                                QString runtimeIdentifier,
                                                XcodeInstallation xcode,
                                                std::stop_token stopToken = {}) override
    {
        lastMutationStop = stopToken;
        mutations << QStringLiteral("create %1 %2 %3")
                             .arg(name, deviceTypeIdentifier, runtimeIdentifier);
        mutationInstallations << xcode;
        if (holdsMutations)
            co_await held();
        leaveDevices();
        if (mutationError)
            co_return std::unexpected(*mutationError);
        SimulatorDevice device;
        device.name = name;
        device.state = QStringLiteral("Shutdown");
        device.runtimeIdentifier = runtimeIdentifier;
        device.runtimeName = runtimeIdentifier;
        for (const SimulatorRuntime &runtime : std::as_const(catalog.runtimes)) {
            if (runtime.identifier == runtimeIdentifier)
                device.runtimeName = runtime.name;
        }
        device.deviceTypeIdentifier = deviceTypeIdentifier;
        for (const SimulatorDeviceType &type : std::as_const(catalog.deviceTypes)) {
            if (type.identifier == deviceTypeIdentifier) {
                device.deviceTypeName = type.name;
                device.productFamily = type.productFamily;
            }
        }
        co_return made(device);
    }

    QCoro::Task<MutationResult> cloneSimulator(QString udid,
                                               QString name,
                                               XcodeInstallation xcode,
                                               std::stop_token stopToken = {}) override
    {
        lastMutationStop = stopToken;
        mutations << QStringLiteral("clone %1 %2").arg(udid, name);
        mutationInstallations << xcode;
        if (holdsMutations)
            co_await held();
        leaveDevices();
        if (mutationError)
            co_return std::unexpected(*mutationError);
        SimulatorDevice device;
        for (const SimulatorDevice &source : std::as_const(catalog.devices)) {
            if (source.udid == udid)
                device = source;
        }
        device.name = name;
        device.state = QStringLiteral("Shutdown");
        device.dataPathSize = 0;
        co_return made(device);
    }

    QCoro::Task<DeletionResult> deleteSimulator(QString udid,
                                                XcodeInstallation xcode,
                                                std::stop_token stopToken = {}) override
    {
        lastMutationStop = stopToken;
        deletions << udid;
        mutationInstallations << xcode;
        if (holdsMutations)
            co_await held();
        m_mutated = true;
        for (qsizetype index = 0; index < catalog.devices.size(); ++index) {
            if (catalog.devices.at(index).udid != udid)
                continue;
            if (deletionEffect == DeletionEffect::removes)
                catalog.devices.removeAt(index);
            else if (deletionEffect == DeletionEffect::makesUnavailable)
                catalog.devices[index].isAvailable = false;
            break;
        }
        if (deletionError)
            co_return std::unexpected(*deletionError);
        co_return DeletionResult{};
    }

Q_SIGNALS:
    void released();
    void mutationHeld();

private:
    QCoro::Task<> held()
    {
        ++heldCount;
        Q_EMIT mutationHeld();
        co_await qCoro(this, &FakeSimulatorService::released);
        --heldCount;
    }

    void leaveDevices()
    {
        catalog.devices.append(devicesLeftByMutation);
        devicesLeftByMutation.clear();
    }

    QString made(SimulatorDevice device)
    {
        m_mutated = true;
        device.udid = nextIdentifier ? *std::exchange(nextIdentifier, std::nullopt)
                                     : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        device.isAvailable = true;
        if (listsNewSimulators)
            catalog.devices.append(device);
        return device.udid;
    }

    bool m_mutated = false;
};

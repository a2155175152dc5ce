#pragma once

#include "Services/SimulatorManaging.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroSignal>

#include <optional>

// The simulator set of one installation, in memory. A creation or cloning may be held open
// until release() so that a test can send more requests while it is suspended; its outcome is
// scripted, and a successful one adds the new simulator to the listing (unless told not to).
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

    int listingCount = 0;
    QList<XcodeInstallation> listedInstallations;
    QStringList mutations; // "create <name> <type> <runtime>", "clone <udid> <name>"
    QList<XcodeInstallation> mutationInstallations;
    int heldCount = 0;

    void release() { Q_EMIT released(); }

    QCoro::Task<CatalogResult> simulatorCatalog(XcodeInstallation xcode,
                                                std::stop_token = {}) override
    {
        ++listingCount;
        listedInstallations << xcode;
        if (holdsListings)
            co_await held();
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
                                                std::stop_token = {}) override
    {
        mutations << QStringLiteral("create %1 %2 %3")
                             .arg(name, deviceTypeIdentifier, runtimeIdentifier);
        mutationInstallations << xcode;
        if (holdsMutations)
            co_await held();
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
                                               std::stop_token = {}) override
    {
        mutations << QStringLiteral("clone %1 %2").arg(udid, name);
        mutationInstallations << xcode;
        if (holdsMutations)
            co_await held();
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

    QCoro::Task<DeletionResult> deleteSimulator(QString,
                                                XcodeInstallation,
                                                std::stop_token = {}) override
    {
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

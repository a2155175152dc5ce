/*
 * Builds one simulator manager model for a test and gives short helpers to load, create, delete
 * and inspect the saved state. The model runs over a fake simulator service seeded with the sample
 * catalog, a fake lifecycle coordinator and a configuration store in a temporary folder. The
 * store's write hook reads failWrites on every write, so a test can flip it midway and make only
 * the later saves fail. setChanges counts calls to the model's change callback. madeSimulator,
 * toolFailure and listingFailure build the device and error values the fake is scripted with.
 */
#pragma once

#include "Services/ConfigurationStore.h"
#include "Services/SimulatorCatalogError.h"
#include "ViewModels/Simulators/SimulatorManagerModel.h"
#include "support/CoroutineTest.h"
#include "support/FakeLifecycleCoordinator.h"
#include "support/FakeSimulatorService.h"
#include "support/SampleSimulators.h"

#include <QTemporaryDir>

#include <memory>

// One simulator manager over the sample simulator set: a scripted simulator service, the
// reservation rules of the run coordinator, and a real configuration store in a temporary
// folder whose writes can be made to fail.
struct ManagerFixture
{
    QTemporaryDir folder;
    bool failWrites = false;
    // Declared after folder, and members are initialised in declaration order, so folder.path() is
    // valid here. While failWrites is set, every write returns a WriteError naming the path with
    // "disk full", and that text shows up in the model's error messages.
    ConfigurationStore store{
            AppPaths(folder.path()),
            nullptr,
            [this](const QByteArray &data,
                   const QString &path) -> std::expected<void, ConfigurationStore::WriteError> {
                if (failWrites)
                    return std::unexpected(
                            ConfigurationStore::WriteError{path, QStringLiteral("disk full")});
                return PrivateFiles::writeFile(path, data);
            }};
    FakeSimulatorService service;
    FakeLifecycleCoordinator coordinator;
    int setChanges = 0;
    // Created in the constructor body, after the service, coordinator and store it points at
    // already exist.
    std::shared_ptr<SimulatorManagerModel> model;

    explicit ManagerFixture(std::optional<QString> initialDeviceIdentifier = std::nullopt,
                            QString preferredPlatform = QStringLiteral("iOS Simulator"))
    {
        // Seeded before the model is built, so its first listing returns the sample set.
        service.catalog = SampleSimulators::catalog();
        model = std::make_shared<SimulatorManagerModel>(SampleSimulators::xcode(),
                                                        std::move(preferredPlatform),
                                                        std::move(initialDeviceIdentifier),
                                                        &store,
                                                        &service,
                                                        &coordinator,
                                                        [this] { ++setChanges; });
    }

    // The first, automatic load of the sheet.
    bool load()
    {
        // Refreshes toward the model's own initial device identifier, so the selection starts on
        // the device given to the constructor.
        return QuillstemTest::runTask(model->refresh(model->initialDeviceIdentifier(), false));
    }

    std::optional<bool> create(const QString &name,
                               const QString &runtime = SampleSimulators::ios184,
                               const QString &type = SampleSimulators::iPhone16)
    {
        return QuillstemTest::runTask(model->createSimulator(name, runtime, type));
    }

    std::optional<bool> remove(const QString &udid)
    {
        return QuillstemTest::runTask(model->deleteSimulator(device(udid)));
    }

    // Looks in the fake service's catalog first, then in the model's catalog, and falls back to a
    // default-constructed device when neither lists the udid.
    SimulatorDevice device(const QString &udid) const
    {
        for (const SimulatorDevice &each : service.catalog.devices) {
            if (each.udid == udid)
                return each;
        }
        for (const SimulatorDevice &each : model->catalog().devices) {
            if (each.udid == udid)
                return each;
        }
        return {};
    }

    // A saved configuration on the simulator, or on another kind of destination.
    RunnerConfiguration save(const QString &name,
                             const QString &identifier,
                             const QString &platform = QStringLiteral("iOS Simulator"))
    {
        return store.save(SampleSimulators::configuration(name, identifier, platform), false);
    }

    std::optional<SimulatorDestinationInvalidationKind> invalidation(const QString &udid) const
    {
        // Reads the store's current snapshot, so marks written during a test are seen at once.
        const auto &marks = store.snapshot().simulatorDestinationInvalidations;
        const auto found = marks.constFind(udid);
        // No mark recorded for this udid.
        if (found == marks.cend())
            return std::nullopt;
        return *found;
    }

    // Also false when no saved configuration has this id.
    bool isEligible(const QUuid &id) const
    {
        for (const RunnerConfiguration &configuration : store.snapshot().configurations) {
            if (configuration.id == id)
                return configuration.destination.isEligible;
        }
        return false;
    }
};

// A simulator as simctl would list it after making it.
inline SimulatorDevice madeSimulator(const QString &udid,
                                     const QString &name,
                                     const QString &runtime = SampleSimulators::ios184,
                                     std::optional<QString> type = SampleSimulators::iPhone16)
{
    SimulatorDevice device;
    device.udid = udid;
    device.name = name;
    device.state = QStringLiteral("Shutdown");
    device.runtimeIdentifier = runtime;
    device.runtimeName = QStringLiteral("iOS 18.4");
    device.deviceTypeIdentifier = std::move(type);
    device.isAvailable = true;
    return device;
}

inline CommandRunnerError toolFailure(const QString &message)
{
    Command command;
    command.executableURL = QUrl::fromLocalFile(QStringLiteral("/usr/bin/xcrun"));
    // A non-zero exit with status 1 from xcrun, carrying the given message as the failure text
    // used in scripted deletion and listing failures.
    return CommandRunnerError::nonZeroExit(CommandResult{command, 1, {}, message});
}

// A listing that simctl refuses, as when CoreSimulator is down.
inline SimulatorCatalogError listingFailure()
{
    return SimulatorCatalogError::command(toolFailure(QStringLiteral("CoreSimulator is down.")));
}

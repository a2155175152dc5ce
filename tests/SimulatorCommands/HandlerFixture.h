/*
 * The constructor sets up the store in a temporary folder with an optional data writer, fills the
 * shared fake simulator service with the sample catalog, and then calls makeHandler. A test can
 * call makeHandler again with another discovery to replace the handler over the same store,
 * coordinator and simulators. save and request are shortcuts for seeding the store and building
 * command requests.
 */
#pragma once

#include "Commands/SimulatorCommandHandler.h"
#include "Services/ConfigurationStore.h"
#include "Services/SimulatorDestinationLifecycleCoordinating.h"
#include "support/FakeLifecycleCoordinator.h"
#include "support/FakeSimulatorService.h"
#include "support/SampleSimulators.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A handler over the sample simulator set, a configuration store in a temporary folder and an
// Xcode discovery that finds nothing (unless a test gives it a root).
struct HandlerFixture
{
    // Both folders are declared before store and handler, so they are destroyed after them and the
    // store's files stay in place for its whole lifetime.
    QTemporaryDir folder;
    QTemporaryDir emptyRoot;
    std::unique_ptr<ConfigurationStore> store;
    FakeLifecycleCoordinator coordinator;
    // The handler receives a copy of this shared_ptr, so changes a test makes to the fake after
    // construction are seen by the handler.
    std::shared_ptr<FakeSimulatorService> simulators = std::make_shared<FakeSimulatorService>();
    std::unique_ptr<SimulatorCommandHandler> handler;

    // An empty writer is passed on to the store as it is.
    explicit HandlerFixture(ConfigurationStore::DataWriter writer = {})
    {
        store = std::make_unique<ConfigurationStore>(
                AppPaths(folder.path()), nullptr, std::move(writer));
        simulators->catalog = SampleSimulators::catalog();
        // Discovery is rooted at an empty folder and given std::nullopt for its second argument,
        // so by default it finds nothing.
        makeHandler(XcodeDiscoveryService(SystemPaths(emptyRoot.path()), std::nullopt));
    }

    void makeHandler(XcodeDiscoveryService discovery)
    {
        // The store and coordinator are passed by raw pointer. The fixture owns both and declares
        // them before the handler, so they outlive it.
        handler = std::make_unique<SimulatorCommandHandler>(SimulatorCommandHandler::Services{
                store.get(), &coordinator, simulators, std::move(discovery)});
    }

    // Saved and, when asked, active.
    RunnerConfiguration save(const RunnerConfiguration &configuration, bool activate = true)
    {
        return store->save(configuration, activate);
    }

    static QuillstemCommandRequest request(QuillstemCommandName command,
                                           std::optional<QString> name = std::nullopt)
    {
        // Without a name the request carries no simulator name.
        QuillstemCommandRequest request = QuillstemCommandRequest::forCommand(command);
        request.simulatorName = std::move(name);
        return request;
    }
};

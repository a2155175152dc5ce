/*
 * Assembles a RunCoordinator over a StandinRoot toolchain and a temporary folder, and adds helpers
 * that start a workflow, poll its activity and read records back. Member order matters. root,
 * folder and paths are built first because the stores and the build service take paths.
 * coordinator is declared last, so it is destroyed first, before the workspace, stores and
 * notification centre it points at. Tests reach the coordinator through operator-> and read
 * outcomes from operationStore.
 */
#pragma once

#include "Execution/ApplicationRunDriver.h"
#include "Execution/ExecutionDriverRegistry.h"
#include "Execution/StandinFixture.h"
#include "FakeNotificationCenter.h"
#include "Platform/LinuxWorkspace.h"
#include "Services/BuildService.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "Services/UserNotificationService.h"
#include "support/CoroutineTest.h"
#include "support/StandinRoot.h"

#include <QTemporaryDir>

#include <memory>

// The run coordinator as the application builds it, over the stand-in toolchain: the real build
// service, the real run driver with a workspace of its own, and the real notification service
// over a fake notification centre.
struct StandinCoordinator
{
    StandinRoot root;
    QTemporaryDir folder;
    // Rooted in the temporary folder, which QTemporaryDir removes by default, so logs and records
    // go with the fixture.
    AppPaths paths{folder.filePath(QStringLiteral("Quillstem"))};
    RunLogStore logStore{paths};
    RunnerOperationStore operationStore{paths};
    // Ends the device viewer and the Mac apps it opened when it goes, after the coordinator.
    LinuxWorkspace workspace;
    // Shared with UserNotificationService so a test can set its status and read `added` after
    // handing it over.
    std::shared_ptr<FakeNotificationCenter> notificationCenter
            = std::make_shared<FakeNotificationCenter>();
    std::unique_ptr<RunCoordinator> coordinator;

    StandinCoordinator()
    {
        // The workspace is passed by raw pointer; it stays valid because the member outlives
        // coordinator.
        ApplicationRunDriver::Collaborators collaborators;
        collaborators.workspace = &workspace;
        collaborators.commandFactory = ExecutionCommandFactory(root.systemPaths());

        RunCoordinator::Services services;
        services.logStore = &logStore;
        services.operationStore = &operationStore;
        services.buildService = std::make_shared<BuildService>(paths);
        services.driverRegistry
                = std::make_shared<ExecutionDriverRegistry>(QList<std::shared_ptr<ExecutionDriver>>{
                        std::make_shared<ApplicationRunDriver>(std::move(collaborators))});
        services.notificationService
                = std::make_shared<UserNotificationService>(notificationCenter);
        // Reports failure notifications as enabled on every call.
        services.failureNotificationsEnabled = [] {
            return true;
        };
        coordinator = std::make_unique<RunCoordinator>(std::move(services));
    }

    RunCoordinator *operator->() const { return coordinator.get(); }

    RunnerConfiguration configuration(const RunDestination &destination) const
    {
        return StandinFixture::configuration(root, destination);
    }

    std::expected<QUuid, RunCoordinatorStartError> start(const RunnerConfiguration &configuration,
                                                         RunnerWorkflowKind kind
                                                         = RunnerWorkflowKind::run)
    {
        // Every start uses run mode and command-line origin; only the workflow kind varies.
        return coordinator->start(
                configuration, kind, ExecutionMode::run, RunnerOperationOrigin::commandLine, true);
    }

    bool waitForActivity(RunnerActivity::Kind kind,
                         std::chrono::milliseconds timeout
                         = QuillstemTest::defaultTaskTimeout) const
    {
        // Polls until the activity kind matches. It returns false on timeout rather than failing,
        // so the caller chooses how to report it.
        return QuillstemTest::waitUntil(
                [this, kind] { return coordinator->activity().kind() == kind; }, timeout);
    }
    bool waitUntilIdle() const
    {
        return QuillstemTest::waitUntil([this] { return !coordinator->activity().isBusy(); });
    }
    RunnerOperationRecord record(const QUuid &id) const
    {
        // An unknown id yields a default record rather than nothing, so stageOutcome needs no
        // empty check.
        return operationStore.record(id).value_or(RunnerOperationRecord{});
    }
    RunnerOperationStageOutcome stageOutcome(const QUuid &id, RunnerOperationStage stage) const
    {
        const RunnerOperationRecord found = record(id);
        const RunnerOperationStageResult *result = found.stageResult(stage);
        // A stage with no result yet counts as pending.
        return result ? result->outcome : RunnerOperationStageOutcome::pending;
    }
};

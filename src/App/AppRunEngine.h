#pragma once

#include <functional>
#include <memory>

class RunCoordinator;
class RunLogStore;
class RunnerOperationStore;
struct AppEnvironment;

// The run engine as the application makes it: the operation history, and the run coordinator
// over it and the run log with the build service, the run driver and the failure
// notifications. Services the environment hands in are used instead of the standard ones.
class AppRunEngine
{
public:
    // The history is read, and an operation an earlier exit left unfinished is ended, now. The
    // log store outlives the engine.
    AppRunEngine(const AppEnvironment &environment,
                 RunLogStore *logStore,
                 std::function<bool()> failureNotificationsEnabled);
    ~AppRunEngine();

    RunnerOperationStore *operationStore() const { return m_operationStore.get(); }
    RunCoordinator *runCoordinator() const { return m_runCoordinator.get(); }

private:
    std::unique_ptr<RunnerOperationStore> m_operationStore;
    std::unique_ptr<RunCoordinator> m_runCoordinator;
};

/*
 * Builds one RunCoordinator over real log and operation stores in a temporary folder, with a fake
 * build service, a fake run driver, recorded notifications and a clock that reads the fixture's
 * moment field. The constructor puts every service into RunCoordinator::Services before creating
 * the coordinator, and the lambdas it passes capture this, so the fixture must stay at one address
 * while the coordinator lives. The helpers start runs interactively, wait on the coordinator's
 * activity, and read stage results back from the operation store. PublishedStates turns the
 * coordinator's signals into short texts so that a test can compare the exact order of what was
 * published.
 */
#pragma once

#include "Execution/ExecutionDriverRegistry.h"
#include "ExecutionFakes.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "support/ConfigurationFixtures.h"
#include "support/CoroutineTest.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A run coordinator over real stores in a temporary application folder, with a fake build
// service, a fake run driver and recorded notifications.
struct CoordinatorFixture
{
    // Declared first because paths, and through it both stores, are built from it in declaration
    // order; QTemporaryDir removes the folder when the fixture ends.
    QTemporaryDir folder;
    AppPaths paths{folder.filePath(QStringLiteral("Quillstem"))};
    // A fixed UTC instant that both stores and the coordinator read through their clock lambdas;
    // assigning it moves time for all of them at once.
    QDateTime moment{QDate(2026, 3, 1), QTime(9, 30), Qt::UTC};
    RunLogStore logStore{paths, RunLogText::defaultMaximumCharacterCount, nullptr, [this] {
                             return moment;
                         }};
    RunnerOperationStore operationStore{paths, nullptr, [this] {
                                            return moment;
                                        }};
    std::shared_ptr<FakeBuildService> build = std::make_shared<FakeBuildService>();
    std::shared_ptr<FakeExecutionDriver> driver = std::make_shared<FakeExecutionDriver>();
    std::shared_ptr<FakeUserNotifications> notifications
            = std::make_shared<FakeUserNotifications>();
    // Read by the failure-notification check; notificationTests counts how often the coordinator
    // asked, whatever the answer.
    bool notificationsEnabled = true;
    int notificationTests = 0;
    // The launch settings of each scheme by name; others read as empty.
    QMap<QString, LaunchSettings> schemes;
    std::unique_ptr<RunCoordinator> coordinator;

    CoordinatorFixture()
    {
        RunCoordinator::Services services;
        services.logStore = &logStore;
        services.operationStore = &operationStore;
        services.buildService = build;
        // Only the scheme name is used; an unknown scheme gives a default LaunchSettings from
        // QMap::value.
        services.launchSettingsReader
                = [this](const QString &, ProjectContainerKind, const QString &scheme) {
                      return schemes.value(scheme);
                  };
        // The registry holds the fake driver alone.
        services.driverRegistry = std::make_shared<ExecutionDriverRegistry>(
                QList<std::shared_ptr<ExecutionDriver>>{driver});
        services.notificationService = notifications;
        services.failureNotificationsEnabled = [this] {
            ++notificationTests;
            return notificationsEnabled;
        };
        services.clock = [this] {
            return moment;
        };
        // Created last, once every service is set, since the services are moved into it.
        coordinator = std::make_unique<RunCoordinator>(std::move(services));
    }

    // Lets a test call coordinator methods through the fixture.
    RunCoordinator *operator->() const { return coordinator.get(); }

    // Every start is interactive, with the final flag false; kind and mode default to a plain run.
    std::expected<QUuid, RunCoordinatorStartError> start(const RunnerConfiguration &configuration,
                                                         RunnerWorkflowKind kind
                                                         = RunnerWorkflowKind::run,
                                                         ExecutionMode mode = ExecutionMode::run)
    {
        return coordinator->start(
                configuration, kind, mode, RunnerOperationOrigin::interactive, false);
    }

    // Returns what waitUntil returns for "activity no longer busy".
    bool waitUntilIdle() const
    {
        return QuillstemTest::waitUntil([this] { return !coordinator->activity().isBusy(); });
    }
    bool waitForActivity(RunnerActivity::Kind kind) const
    {
        return QuillstemTest::waitUntil(
                [this, kind] { return coordinator->activity().kind() == kind; });
    }

    // An unknown id gives a default record rather than an error, so stage() on it gives a default
    // stage result.
    RunnerOperationRecord record(const QUuid &id) const
    {
        return operationStore.record(id).value_or(RunnerOperationRecord{});
    }
    RunnerOperationStageResult stage(const QUuid &id, RunnerOperationStage stage) const
    {
        const RunnerOperationRecord found = record(id);
        // Null when the record holds no result for that stage, which also gives the default.
        const RunnerOperationStageResult *result = found.stageResult(stage);
        return result ? *result : RunnerOperationStageResult{};
    }
};

namespace RunConfigurations {

// Each configuration is named SampleApp; only the destination differs, and the simulator's udid
// defaults to SIM-1.
inline RunnerConfiguration onSimulator(const QString &udid = QStringLiteral("SIM-1"))
{
    return ConfigurationFixtures::configuration(QStringLiteral("SampleApp"),
                                                ConfigurationFixtures::simulator(udid));
}
inline RunnerConfiguration onMac()
{
    return ConfigurationFixtures::configuration(QStringLiteral("SampleApp"),
                                                ConfigurationFixtures::mac());
}
inline RunnerConfiguration onDevice()
{
    return ConfigurationFixtures::configuration(QStringLiteral("SampleApp"),
                                                ConfigurationFixtures::device());
}

} // namespace RunConfigurations

// Everything the coordinator publishes, in order, as short texts.
class PublishedStates : public QObject
{
public:
    QStringList events;

    // Has no parent; each connection uses this as context, so it ends when the recorder is
    // destroyed.
    explicit PublishedStates(RunCoordinator *coordinator)
    {
        connect(coordinator,
                &RunCoordinator::activityChanged,
                this,
                [this](const RunnerActivity &activity) {
                    QString text = QStringLiteral("activity ") + toWireText(activity.kind());
                    // The message part is added only when it is non-empty.
                    if (!activity.message().isEmpty())
                        text += QStringLiteral(": ") + activity.message();
                    events.append(text);
                });
        connect(coordinator,
                &RunCoordinator::launchedProcessIdentifierChanged,
                this,
                [this](std::optional<qint32> pid) {
                    // A cleared process identifier is recorded as pid none.
                    events.append(pid ? QStringLiteral("pid %1").arg(*pid)
                                      : QStringLiteral("pid none"));
                });
        connect(coordinator,
                &RunCoordinator::activeOperationContextChanged,
                this,
                [this](const std::optional<RunnerOperationContext> &context) {
                    events.append(context ? QStringLiteral("context set")
                                          : QStringLiteral("context cleared"));
                });
        connect(coordinator,
                &RunCoordinator::lastCompletionChanged,
                this,
                [this](const std::optional<RunnerOperationCompletion> &completion) {
                    events.append(completion ? QStringLiteral("completion %1: %2")
                                                       .arg(toWireText(completion->outcome),
                                                            completion->message)
                                             : QStringLiteral("completion none"));
                });
        // The reservations signal carries no arguments, so only that it fired is recorded.
        connect(coordinator->simulatorReservations(),
                &SimulatorDestinationReservations::simulatorDestinationLifecycleChanged,
                this,
                [this] { events.append(QStringLiteral("lifecycle")); });
    }
};

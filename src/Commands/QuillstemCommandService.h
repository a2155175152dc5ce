#pragma once

#include "Commands/QuillstemCommandDoctorCheck.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/QuillstemCommandStatus.h"
#include "Commands/ServiceError.h"
#include "Models/RunnerActivity.h"
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperation.h"
#include "Models/RunnerOperationRecord.h"
#include "Platform/AppPaths.h"
#include "Platform/MainBundle.h"
#include "Platform/SystemPaths.h"
#include "Services/ProjectDiscoveryService.h"
#include "Services/XcodeDiscoveryService.h"
#include "Services/XcodeProjectService.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class ConfigurationStore;
class RunCoordinator;
class RunLogStore;
class RunnerOperationStore;
class SimulatorCommandHandler;
class SimulatorManaging;

// The one handler of every command of the socket protocol. Each request passes two checks (is
// command-line control allowed, is it protocol 4) and goes to its command, which reads the
// stores and services at that moment and answers; a refusal of any kind becomes a failed
// response with the protocol's error code. Main thread only.
//
// Commands that ask Xcode something suspend while its tools run; other requests are answered
// meanwhile, so a command reads the stores again after every such wait.
class QuillstemCommandService : public QObject
{
    Q_OBJECT

public:
    // What the service works with. The stores and the run coordinator must outlive it.
    struct Services
    {
        ConfigurationStore *configurationStore = nullptr;
        RunCoordinator *runCoordinator = nullptr;
        RunLogStore *logStore = nullptr;
        // The operation history the run coordinator records in.
        RunnerOperationStore *operationStore = nullptr;
        XcodeDiscoveryService xcodeDiscovery;
        ProjectDiscoveryService projectDiscovery;
        XcodeProjectService projectService;
        std::shared_ptr<SimulatorManaging> simulatorService;
        // Whether the socket may drive the application, asked at every request.
        std::function<bool()> allowsCommandLineControl;
        // The application's own bundle, looked up afresh for every "ping".
        std::function<MainBundle()> mainBundle = &MainBundle::current;
        // Where the socket lives, worked out again for every "doctor".
        AppPaths appPaths = AppPaths::standard();
        std::function<QProcessEnvironment()> environment = &QProcessEnvironment::systemEnvironment;
        // Where "/usr/local/bin/quillstem" is looked at.
        SystemPaths systemPaths = SystemPaths::fromEnvironment();
    };

    explicit QuillstemCommandService(Services services, QObject *parent = nullptr);

    // Never fails: every refusal is a failed response echoing the request's identifiers.
    QCoro::Task<QuillstemCommandResponse> handle(QuillstemCommandRequest request);

    // The failed response for a refusal: its code, message and suggestions as they are.
    static QuillstemCommandResponse failureResponse(const QuillstemCommandRequest &request,
                                                    const ServiceError &error);
    template<typename Error>
    static QuillstemCommandResponse failureResponse(const QuillstemCommandRequest &request,
                                                    const Error &error)
    {
        return failureResponse(request, ServiceError::from(error));
    }

    // The configuration a reference names, or the active one without a reference.
    [[nodiscard]] std::expected<RunnerConfiguration, ServiceError> resolveConfiguration(
            const std::optional<QString> &reference) const;
    // The wire record, isActive read from the store now.
    QuillstemCommandConfiguration commandConfiguration(
            const RunnerConfiguration &configuration) const;
    QuillstemCommandStatus commandStatus(bool activeOnly) const;
    [[nodiscard]] std::expected<RunnerOperationRecord, ServiceError> operationRecord(
            const std::optional<QUuid> &id) const;
    // The summary is added for a finished operation whose log is retained.
    QuillstemCommandOperationRecord commandOperationRecord(const RunnerOperationRecord &record,
                                                           bool includesLogSummary) const;
    QuillstemCommandDoctorCheck commandInstallationCheck() const;

    // The status line of an activity; a preparing build says "Preparing to build".
    static QString statusMessage(const RunnerActivity &activity,
                                 const std::optional<RunnerOperation> &operation);
    // A finished history record as a completion carrying the first non-empty line of its
    // message; none without an outcome or a completion date.
    static std::optional<QuillstemCommandCompletion> commandCompletion(
            const RunnerOperationRecord &record);

private:
    using Result = std::expected<QuillstemCommandResponse, ServiceError>;

    QCoro::Task<Result> dispatch(QuillstemCommandRequest request);

    // Configurations
    QuillstemCommandResponse ping(const QuillstemCommandRequest &request) const;
    QuillstemCommandResponse listConfigurations(const QuillstemCommandRequest &request) const;
    Result showConfiguration(const QuillstemCommandRequest &request) const;
    Result activateConfiguration(const QuillstemCommandRequest &request);
    QCoro::Task<Result> createConfiguration(QuillstemCommandRequest request);
    Result deleteConfiguration(const QuillstemCommandRequest &request);
    // A configuration change that did not reach the disk is not a success.
    std::optional<ServiceError> pendingWriteError() const;

    // The file URL of a project path of a request, standardized.
    static QUrl projectLocation(const QString &projectPath);

    // Discovery
    QCoro::Task<Result> discover(QuillstemCommandRequest request);

    // Simulators
    QCoro::Task<Result> simulatorCommand(QuillstemCommandRequest request);

    // Runs
    Result start(const QuillstemCommandRequest &request);
    QuillstemCommandResponse stop(const QuillstemCommandRequest &request);
    Result stopOperation(const QuillstemCommandRequest &request);

    // History and logs
    QuillstemCommandResponse listOperations(const QuillstemCommandRequest &request) const;
    // A log that is not at hand is read and counted off the main thread.
    QCoro::Task<Result> showOperation(QuillstemCommandRequest request);
    QCoro::Task<Result> readLog(QuillstemCommandRequest request);

    // Self-checks
    QCoro::Task<Result> doctor(QuillstemCommandRequest request);
    Result diagnoseOperation(const QuillstemCommandRequest &request) const;

    Services m_services;
    // Made on the first simulator command; keeps the idempotency records for the service's life.
    SimulatorCommandHandler *m_simulatorCommands = nullptr;
};

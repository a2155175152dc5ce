#pragma once

#include "Commands/QuillstemCommandConfiguration.h"
#include "Commands/QuillstemCommandOperationRecord.h"
#include "Commands/QuillstemCommandStatus.h"
#include "Commands/ServiceError.h"
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperationRecord.h"
#include "Platform/AppPaths.h"
#include "Platform/MainBundle.h"
#include "Platform/SystemPaths.h"
#include "Services/ProjectDiscoveryService.h"
#include "Services/XcodeDiscoveryService.h"
#include "Services/XcodeProjectService.h"

#include <QProcessEnvironment>
#include <QUrl>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class ConfigurationStore;
class RunCoordinator;
class RunLogStore;
class RunnerOperationStore;
class SimulatorManaging;

// What every command handler works with, and the lookups several groups share. Each handler
// keeps its own copy; the stores and the run coordinator must outlive them all. A lookup reads
// the stores at the moment it is called, so a command that waited calls it again.
struct CommandHandlerContext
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

    // The configuration a reference names, or the active one without a reference.
    [[nodiscard]] std::expected<RunnerConfiguration, ServiceError> resolveConfiguration(
            const std::optional<QString> &reference) const;
    // The wire record, isActive read from the store now.
    QuillstemCommandConfiguration commandConfiguration(
            const RunnerConfiguration &configuration) const;
    // What "status" answers, and "stop" after its request.
    QuillstemCommandStatus commandStatus(bool activeOnly) const;
    [[nodiscard]] std::expected<RunnerOperationRecord, ServiceError> operationRecord(
            const std::optional<QUuid> &id) const;
    // The summary is added for a finished operation whose log is retained.
    QuillstemCommandOperationRecord commandOperationRecord(const RunnerOperationRecord &record,
                                                           bool includesLogSummary) const;

    // "No Quillstem operation matches '<id>'."
    static QString operationNotFoundMessage(const QUuid &id);
    // The file URL of a project path of a request, standardized.
    static QUrl projectLocation(const QString &projectPath);
};

#pragma once

#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperation.h"
#include "Platform/AppPaths.h"
#include "Platform/CrashReporterHangTrackingController.h"
#include "Platform/KeyboardShortcutSettings.h"
#include "Platform/UserDefaults.h"
#include "Services/FailureNotificationAuthorizationService.h"
#include "Services/LaunchAtLoginService.h"
#include "Services/ProjectTrustStore.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "ViewModels/Settings/FailureNotificationSettingsModel.h"
#include "ViewModels/Settings/LaunchAtLoginSettingsModel.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "ViewModels/Settings/UpdateSettingsModel.h"
#include "Views/Settings/SettingsWindowModels.h"

#include <QTemporaryDir>

#include <memory>

// Real stores over a temporary folder and a temporary defaults file, a login item and a
// notification permission the test sets, and the confirmation answered by the test.
struct SettingsWindowFixture
{
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppPaths> paths;
    std::unique_ptr<QuillstemPreferences> preferences;
    std::unique_ptr<ProjectTrustStore> trustStore;
    std::unique_ptr<KeyboardShortcutSettings> shortcuts;
    std::unique_ptr<RunLogStore> logStore;
    std::unique_ptr<RunnerOperationStore> operationStore;
    std::unique_ptr<RunHistorySettingsModel> runHistory;
    std::unique_ptr<LaunchAtLoginSettingsModel> launchAtLogin;
    std::unique_ptr<FailureNotificationSettingsModel> notifications;
    std::unique_ptr<UpdateSettingsModel> updates;

    LaunchAtLoginService::Status loginStatus = LaunchAtLoginService::Status::disabled;
    FailureNotificationAuthorizationStatus permission
            = FailureNotificationAuthorizationStatus::notDetermined;
    int permissionRequests = 0;
    int notificationSettingsOpened = 0;
    int loginItemsOpened = 0;
    int replays = 0;
    QList<QUrl> revealed;
    QStringList confirmations; // the titles asked, in order
    bool confirmAnswer = false;
    QVariantMap infoDictionary{
            {QStringLiteral("CFBundleName"), QStringLiteral("Quillstem")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4")},
            {QStringLiteral("CFBundleVersion"), QStringLiteral("77")}};

    SettingsWindowFixture()
    {
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.conf")));
        paths = std::make_unique<AppPaths>(folder.filePath(QStringLiteral("Quillstem")));
        preferences = std::make_unique<QuillstemPreferences>(defaults.get());
        trustStore = std::make_unique<ProjectTrustStore>(
                *defaults,
                std::make_unique<CrashReporterHangTrackingController>(),
                [](const ModalAlert &) { return ModalAlertResponse{}; });
        shortcuts = std::make_unique<KeyboardShortcutSettings>(defaults.get());
        logStore = std::make_unique<RunLogStore>(*paths);
        operationStore = std::make_unique<RunnerOperationStore>(*paths);
        runHistory = std::make_unique<RunHistorySettingsModel>(
                logStore.get(), operationStore.get(), [this](const QUrl &url) {
                    revealed.append(url);
                });
        launchAtLogin = std::make_unique<LaunchAtLoginSettingsModel>(
                LaunchAtLoginService{[this] { return loginStatus; },
                                     [this]() -> std::expected<void, LoginItemError> {
                                         loginStatus = LaunchAtLoginService::Status::enabled;
                                         return {};
                                     },
                                     [this]() -> std::expected<void, LoginItemError> {
                                         loginStatus = LaunchAtLoginService::Status::disabled;
                                         return {};
                                     },
                                     [this] {
                                         ++loginItemsOpened;
                                     }});
        notifications = std::make_unique<FailureNotificationSettingsModel>(
                FailureNotificationAuthorizationService{
                        [this]() -> QCoro::Task<FailureNotificationAuthorizationStatus> {
                            co_return permission;
                        },
                        [this]() -> QCoro::Task<FailureNotificationAuthorizationStatus> {
                            ++permissionRequests;
                            permission = FailureNotificationAuthorizationStatus::authorized;
                            co_return permission;
                        },
                        [this] {
                            ++notificationSettingsOpened;
                        }});
        updates = std::make_unique<UpdateSettingsModel>();
    }

    void makeUpdatesAvailable(bool allowsAutomaticUpdates, bool checks)
    {
        updates = std::make_unique<UpdateSettingsModel>(
                true,
                checks,
                false,
                allowsAutomaticUpdates,
                std::nullopt,
                [](bool) {},
                [](bool) {},
                [] {});
    }

    // One finished operation with its log.
    void recordFinishedRun()
    {
        RunnerConfiguration configuration;
        configuration.id = QUuid::createUuid();
        configuration.name = QStringLiteral("SampleApp");
        const RunnerOperation operation{QUuid::createUuid(),
                                        RunnerWorkflowKind::build,
                                        configuration.id,
                                        configuration.name,
                                        QDateTime::currentDateTimeUtc(),
                                        false};
        operationStore->begin(operation, configuration);
        logStore->begin(operation.id, configuration);
        logStore->append(u"Build succeeded\n");
        logStore->flush();
        logStore->setComplete(true);
        operationStore->updateRecord(operation.id, [](RunnerOperationRecord &record) {
            record.complete(RunnerOperationOutcome::succeeded,
                            QDateTime::currentDateTimeUtc(),
                            QStringLiteral("Succeeded"));
        });
        runHistory->refresh();
    }

    SettingsWindowModels models()
    {
        SettingsWindowModels models;
        models.updateSettings = updates.get();
        models.launchAtLoginSettings = launchAtLogin.get();
        models.preferences = preferences.get();
        models.notificationSettings = notifications.get();
        models.runHistorySettings = runHistory.get();
        models.shortcuts = shortcuts.get();
        models.resetProjectTrustAction = [this] {
            trustStore->resetTrustedContainers();
        };
        models.replayOnboardingAction = [this] {
            ++replays;
        };
        models.infoDictionary = infoDictionary;
        models.confirm = [this](QWidget *, const SettingsConfirmation &confirmation) {
            confirmations.append(confirmation.title);
            return confirmAnswer;
        };
        return models;
    }
};

/*
 * Builds the application's real settings models over a temporary folder for the settings window
 * tests. Every outside effect is replaced by a lambda that either records the call in a public
 * field or answers from a field the test sets. The constructor makes the defaults file and the
 * paths first, because every store after them is built over those two. makeLauncherModel,
 * makeSkillModel and makeUpdatesAvailable can be called again to rebuild one model, and models()
 * hands the window whichever ones exist at that moment. HeldWork lets a test stop a launcher or
 * skill action partway until it calls release().
 */
#pragma once

#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperation.h"
#include "Platform/AppPaths.h"
#include "Platform/CrashReporterHangTrackingController.h"
#include "Platform/KeyboardShortcutSettings.h"
#include "Platform/UserDefaults.h"
#include "Services/AgentSkillInstallationStore.h"
#include "Services/CommandLauncherScripts.h"
#include "Services/FailureNotificationAuthorizationService.h"
#include "Services/LaunchAtLoginService.h"
#include "Services/ProjectTrustStore.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "ViewModels/Settings/AgentSkillSettingsModel.h"
#include "ViewModels/Settings/CommandLineToolSettingsModel.h"
#include "ViewModels/Settings/FailureNotificationSettingsModel.h"
#include "ViewModels/Settings/LaunchAtLoginSettingsModel.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "ViewModels/Settings/UpdateSettingsModel.h"
#include "Views/Settings/SettingsWindowModels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

#include <memory>

// Holds an install or removal open until the test lets it go, so that a pane can be seen while
// its model works.
class HeldWork : public QObject
{
    Q_OBJECT
public:
    // Resumes every coroutine waiting on released. The signal is not stored, so releasing before
    // anything waits lets nothing through later.
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

// Real stores over a temporary folder and a temporary defaults file, a login item and a
// notification permission the test sets, and the confirmation answered by the test. The agent
// skill lives in a sandbox home with the application's real skill folder; the launcher model
// looks at a system root in the temporary folder and installs through actions the test watches.
struct SettingsWindowFixture
{
    // Declared first, so it is destroyed last, after every store and model that writes under it.
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppPaths> paths;
    std::unique_ptr<QuillstemPreferences> preferences;
    std::unique_ptr<ProjectTrustStore> trustStore;
    std::unique_ptr<KeyboardShortcutSettings> shortcuts;
    std::unique_ptr<RunLogStore> logStore;
    std::unique_ptr<RunnerOperationStore> operationStore;
    // The models from here down hold raw pointers to the stores above. Being declared later, they
    // are destroyed before those stores.
    std::unique_ptr<RunHistorySettingsModel> runHistory;
    std::unique_ptr<LaunchAtLoginSettingsModel> launchAtLogin;
    std::unique_ptr<FailureNotificationSettingsModel> notifications;
    std::unique_ptr<UpdateSettingsModel> updates;
    std::unique_ptr<CommandLineToolSettingsModel> launcher;
    std::unique_ptr<AgentSkillSettingsModel> skills;

    // The login service's status getter reads this and its enable and disable actions flip it, so
    // a toggle in the pane reads back at once.
    LaunchAtLoginService::Status loginStatus = LaunchAtLoginService::Status::disabled;
    // The status query returns this as it stands. The request action counts the call and then sets
    // it to authorized.
    FailureNotificationAuthorizationStatus permission
            = FailureNotificationAuthorizationStatus::notDetermined;
    int permissionRequests = 0;
    int notificationSettingsOpened = 0;
    // Whether the desktop has notification settings to open.
    bool hasNotificationSettings = true;
    int loginItemsOpened = 0;
    int replays = 0;
    // URLs the run history model asked to reveal, in order.
    QList<QUrl> revealed;
    QStringList confirmations; // the titles asked, in order
    QStringList confirmationMessages;
    // The single answer models.confirm gives to every confirmation. The default false acts as
    // Cancel.
    bool confirmAnswer = false;
    // The chooser's question and the options it offered, with the test's answer (none: Cancel).
    QList<SettingsChoice> choices;
    std::optional<qsizetype> chooseAnswer;
    std::optional<QUrl> chosenFolder; // what the folder panel answers
    int folderPanels = 0;
    // The launcher's actions: what was asked, whether to fail, and a hold the test releases.
    QList<CommandLauncherReplacement> launcherInstalls;
    int launcherUninstalls = 0;
    std::optional<QString> launcherFailure;
    // A QPointer, so when a test's stack HeldWork is destroyed this reads null and later actions
    // run without waiting.
    QPointer<HeldWork> launcherHold;
    // Holds the skill model's installs and removals, which otherwise finish at once.
    QPointer<HeldWork> skillHold;
    // Handed unchanged to the window through models().
    QVariantMap infoDictionary{
            {QStringLiteral("CFBundleName"), QStringLiteral("Quillstem")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4")},
            {QStringLiteral("CFBundleVersion"), QStringLiteral("77")}};

    // The order matters: defaults and paths come first, and the tool and home folder exist before
    // the launcher and skill models that are given their paths.
    SettingsWindowFixture()
    {
        // Kept in the temporary folder, so each fixture starts with no saved preferences.
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.conf")));
        paths = std::make_unique<AppPaths>(folder.filePath(QStringLiteral("Quillstem")));
        preferences = std::make_unique<QuillstemPreferences>(defaults.get());
        // The trust store's alerts all get a default-constructed response and are never shown.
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
                        [this] { ++notificationSettingsOpened; },
                        [this] {
                            return hasNotificationSettings;
                        }});
        updates = std::make_unique<UpdateSettingsModel>();
        // Written executable, so the launcher model is given a tool file that exists.
        writeFile(bundledTool(), "#!/bin/sh\n", true);
        // The sandbox home must exist before the skill model is given it as its home.
        QDir().mkpath(home());
        makeLauncherModel(bundledTool());
        makeSkillModel(bundledSkill());
    }

    // A user-only file, made with its folders.
    static bool writeFile(const QString &path, const QByteArray &contents, bool executable = false)
    {
        // Parent folders are created first, so a path several levels deep works.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed open or a short write returns false before any permissions are set.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(contents) != contents.size())
            return false;
        file.close();
        // Owner-only permissions. For example, executable gives ReadOwner|WriteOwner|ExeOwner, and
        // a plain file gets only the first two.
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            permissions |= QFileDevice::ExeOwner;
        return file.setPermissions(permissions);
    }

    QString home() const { return folder.filePath(QStringLiteral("home")); }
    QString systemRoot() const { return folder.filePath(QStringLiteral("root")); }
    QString launcherPath() const
    {
        // The file launcherAction writes and removes, kept under the sandbox root and not the real
        // system one.
        return systemRoot() + CommandLauncherScripts::installationPath();
    }
    QString bundledTool() const
    {
        return folder.filePath(QStringLiteral("Quillstem.app/Contents/Helpers/quillstem"));
    }
    // The application's own skill folder, as the repository ships it.
    static QString bundledSkill()
    {
        // The macro and the suffix are joined as adjacent string literals at compile time.
        return QStringLiteral(QUILLSTEM_TEST_SOURCE_DIR "/../../resources/quillstem-cli");
    }
    // Where the Claude option installs under the sandbox home. Tests compare item subtitles and
    // file checks against this path.
    QString claudeFolder() const
    {
        return home() + QStringLiteral("/.claude/skills/quillstem-cli");
    }
    // The ChatGPT option's counterpart of claudeFolder.
    QString chatGPTFolder() const
    {
        return home() + QStringLiteral("/.agents/skills/quillstem-cli");
    }

    // A launcher model whose install writes the current launcher text under the system root and
    // whose uninstall removes it, each after the hold, when there is one, is released.
    void makeLauncherModel(const QString &tool)
    {
        // The model is given the bare installation path plus SystemPaths over the sandbox root.
        // Its install and uninstall go through launcherAction.
        launcher = std::make_unique<CommandLineToolSettingsModel>(
                QUrl::fromLocalFile(tool),
                QUrl::fromLocalFile(CommandLauncherScripts::installationPath()),
                SystemPaths(systemRoot()),
                [this](QUrl, QUrl, CommandLauncherReplacement replacement)
                        -> QCoro::Task<CommandLineToolSettingsModel::ActionResult> {
                    // Recorded before the shared action runs, so the list counts every request
                    // even when the action then waits or fails.
                    launcherInstalls.append(replacement);
                    return launcherAction(true);
                },
                [this](QUrl, QUrl) -> QCoro::Task<CommandLineToolSettingsModel::ActionResult> {
                    ++launcherUninstalls;
                    return launcherAction(false);
                });
    }

    // Waits for the hold if one is set. It then either fails without touching the file or removes
    // the launcher, rewriting it when installing.
    QCoro::Task<CommandLineToolSettingsModel::ActionResult> launcherAction(bool install)
    {
        // A local copy, so the wait stays on the hold that was set when the action began even if
        // the test changes launcherHold meanwhile.
        if (QPointer<HeldWork> hold = launcherHold)
            co_await qCoro(hold.data(), &HeldWork::released);
        // Checked after the hold, so a held action that is set to fail reports its failure only
        // once it is released.
        if (launcherFailure)
            co_return std::unexpected(
                    CommandLineToolInstallerError::temporaryFile(*launcherFailure));
        // Removing first means an install always writes a fresh file and an uninstall leaves none.
        QFile::remove(launcherPath());
        if (install)
            writeFile(launcherPath(), CommandLauncherScripts::launcherScript().toUtf8(), true);
        co_return {};
    }

    // The skill model over the sandbox home, with the folder panel answered by the test. No
    // bundled skill makes it unavailable.
    void makeSkillModel(const std::optional<QString> &bundled)
    {
        skills = std::make_unique<AgentSkillSettingsModel>(
                bundled ? std::optional<QUrl>(QUrl::fromLocalFile(*bundled)) : std::nullopt,
                std::make_unique<AgentSkillInstallationStore>(
                        QUrl::fromLocalFile(paths->agentSkillInstallationsFile())),
                QUrl::fromLocalFile(home()),
                [this](QUrl source, QUrl destination, AgentSkillReplacementMode mode) {
                    // Both actions go through the held* coroutines, so skillHold applies to
                    // installs and removals alike.
                    return heldSkillInstall(source, destination, mode);
                },
                [this](QUrl destination, bool removesUserFiles) {
                    return heldSkillUninstall(destination, removesUserFiles);
                },
                [this]() -> QCoro::Task<std::optional<QUrl>> {
                    // Counted on each panel request. Tests wait on this count to know the panel
                    // was asked for.
                    ++folderPanels;
                    // A copy: co_return moves from a member named directly.
                    const std::optional<QUrl> answer = chosenFolder;
                    co_return answer;
                });
    }

    // Replaces the default update model with one built from these flags. Call it before opening
    // the window, since models() hands out whatever pointer exists at that time.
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
        // The configuration's id and name are used by both stores and by the operation, so the log
        // and the record describe one run.
        RunnerConfiguration configuration;
        configuration.id = QUuid::createUuid();
        configuration.name = QStringLiteral("SampleApp");
        const RunnerOperation operation{QUuid::createUuid(),
                                        RunnerWorkflowKind::build,
                                        configuration.id,
                                        configuration.name,
                                        QDateTime::currentDateTimeUtc(),
                                        false};
        // The operation and log are begun and the log is written and closed before the record is
        // completed. The history model is then refreshed so it lists the finished run.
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

    // After any hold, this hands the call to the model's default install action, so real files are
    // copied into the sandbox.
    QCoro::Task<AgentSkillSettingsModel::InstallResult> heldSkillInstall(
            QUrl source, QUrl destination, AgentSkillReplacementMode mode)
    {
        if (QPointer<HeldWork> hold = skillHold)
            co_await qCoro(hold.data(), &HeldWork::released);
        // Kept as a local of the coroutine, so the callable lives in the frame across the awaited
        // call.
        const AgentSkillSettingsModel::InstallAction install
                = AgentSkillSettingsModel::defaultInstallAction();
        co_return co_await install(source, destination, mode);
    }

    // The removal counterpart of heldSkillInstall, with the same hold and the model's default
    // uninstall action.
    QCoro::Task<AgentSkillSettingsModel::InstallResult> heldSkillUninstall(QUrl destination,
                                                                           bool removesUserFiles)
    {
        if (QPointer<HeldWork> hold = skillHold)
            co_await qCoro(hold.data(), &HeldWork::released);
        const AgentSkillSettingsModel::UninstallAction uninstall
                = AgentSkillSettingsModel::defaultUninstallAction();
        co_return co_await uninstall(destination, removesUserFiles);
    }

    // Every pointer here is borrowed from the fixture, and every callback captures this, so the
    // fixture must outlive the window that uses them.
    SettingsWindowModels models()
    {
        SettingsWindowModels models;
        models.updateSettings = updates.get();
        models.commandLineToolSettings = launcher.get();
        models.agentSkillSettings = skills.get();
        models.launchAtLoginSettings = launchAtLogin.get();
        models.preferences = preferences.get();
        models.notificationSettings = notifications.get();
        models.runHistorySettings = runHistory.get();
        models.shortcuts = shortcuts.get();
        // Resets the real trust store kept by this fixture.
        models.resetProjectTrustAction = [this] {
            trustStore->resetTrustedContainers();
        };
        models.replayOnboardingAction = [this] {
            ++replays;
        };
        models.infoDictionary = infoDictionary;
        // Titles and messages go into two lists, one entry each per ask, so index i of both
        // describes the same alert.
        models.confirm = [this](QWidget *, const SettingsConfirmation &confirmation) {
            confirmations.append(confirmation.title);
            confirmationMessages.append(confirmation.message);
            return confirmAnswer;
        };
        // The whole choice is kept, options included, so tests can check which options were
        // enabled. The same chooseAnswer is returned every time.
        models.choose = [this](QWidget *, const SettingsChoice &choice) {
            choices.append(choice);
            return chooseAnswer;
        };
        return models;
    }
};

/*
 * Owns the software updater when a configuration is given and the updater starts, and mirrors the
 * updater's state into the settings model. The constructor makes either a settings model with no
 * arguments, when there is no updater, or one seeded with the updater's values and setter
 * callbacks. It then connects the updater's change signals, so that each change republishes all
 * five values. Menu items reach the updater through guarded pointers. A finished check goes to the
 * presenter only when the user asked for it or an update was found.
 */
#include "UpdateController.h"

#include "App/MenuItem.h"
#include "App/UpdateCheckAlert.h"
#include "ViewModels/Settings/UpdateSettingsModel.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

UpdateController::UpdaterFactory UpdateController::standardUpdaterFactory(
        UserDefaults *defaults, QString runningBuildVersion)
{
    // The factory captures defaults and the version by value, so the defaults object must outlive
    // every updater it makes.
    return [defaults, runningBuildVersion](const UpdateConfiguration &configuration) {
        return std::make_unique<SoftwareUpdater>(
                configuration.feedURL, runningBuildVersion, defaults);
    };
}

UpdateController::CheckPresenter UpdateController::standardCheckPresenter(
        QString runningShortVersion)
{
    return [runningShortVersion](const SoftwareUpdateCheck &check) {
        UpdateCheckAlert::present(check, runningShortVersion);
    };
}

UpdateController::UpdateController(std::optional<UpdateConfiguration> configuration,
                                   UpdaterFactory makeUpdater,
                                   CheckPresenter presentCheck,
                                   QObject *parent)
    : QObject(parent)
    , m_presentCheck(std::move(presentCheck))
{
    if (configuration) {
        std::unique_ptr<SoftwareUpdater> updater = makeUpdater(*configuration);
        // The configuration was checked already; an updater that still refuses its feed is
        // treated like a build without one rather than half started.
        if (updater && updater->start())
            m_updater = std::move(updater);
    }
    // This covers both a missing configuration and an updater that would not start, and both end
    // up with the same argument-free model.
    if (!m_updater) {
        m_settingsModel = std::make_unique<UpdateSettingsModel>();
        return;
    }

    SoftwareUpdater *updater = m_updater.get();
    // The callbacks live in the model, so each one checks this guarded pointer and does nothing
    // once the updater has been destroyed.
    QPointer<SoftwareUpdater> guarded(updater);
    m_settingsModel = std::make_unique<UpdateSettingsModel>(
            updater->canCheckForUpdates(),
            updater->automaticallyChecksForUpdates(),
            updater->automaticallyDownloadsUpdates(),
            updater->allowsAutomaticUpdates(),
            updater->lastUpdateCheckDate(),
            [guarded](bool value) {
                if (guarded)
                    guarded->setAutomaticallyChecksForUpdates(value);
            },
            [guarded](bool value) {
                if (guarded)
                    guarded->setAutomaticallyDownloadsUpdates(value);
            },
            [guarded] {
                if (guarded)
                    guarded->checkForUpdates();
            });
    connect(updater,
            &SoftwareUpdater::updateCheckFinished,
            this,
            &UpdateController::updaterFinishedCheck);
    // This must come after the model is created, because each refresh writes into m_settingsModel.
    observeUpdater(updater);
}

UpdateController::~UpdateController() = default;

void UpdateController::observeUpdater(SoftwareUpdater *updater)
{
    // Five observations, each delivering its current value at once and then every change.
    const auto refresh = [this] {
        refreshSettingsModel();
    };
    // Every refresh publishes all five values, so each immediate call republishes the whole set,
    // not just the value whose signal was just connected.
    connect(updater, &SoftwareUpdater::canCheckForUpdatesChanged, this, refresh);
    refresh();
    connect(updater, &SoftwareUpdater::automaticallyChecksForUpdatesChanged, this, refresh);
    refresh();
    connect(updater, &SoftwareUpdater::automaticallyDownloadsUpdatesChanged, this, refresh);
    refresh();
    // Whether this build may install by itself never changes while it runs.
    refresh();
    connect(updater, &SoftwareUpdater::lastUpdateCheckDateChanged, this, refresh);
    refresh();
}

void UpdateController::refreshSettingsModel()
{
    // Without an updater there is nothing to copy.
    if (!m_updater)
        return;
    // The model is read by the settings window: it only ever changes on the main thread.
    if (QThread::currentThread() != thread()) {
        // The queued call re-runs this method on the object's own thread, and the values are read
        // again there rather than carried over.
        QMetaObject::invokeMethod(
                this, &UpdateController::refreshSettingsModel, Qt::QueuedConnection);
        return;
    }
    m_settingsModel->publishCanCheckForUpdates(m_updater->canCheckForUpdates());
    m_settingsModel->publishAutomaticallyChecksForUpdates(
            m_updater->automaticallyChecksForUpdates());
    m_settingsModel->publishAutomaticallyDownloadsUpdates(
            m_updater->automaticallyDownloadsUpdates());
    m_settingsModel->publishAllowsAutomaticUpdates(m_updater->allowsAutomaticUpdates());
    m_settingsModel->publishLastUpdateCheckDate(m_updater->lastUpdateCheckDate());
}

void UpdateController::configureCheckForUpdatesMenuItem(MenuItem &item) const
{
    // With no updater, the item is cleared so that it dispatches nowhere and shows as disabled.
    if (!m_updater) {
        item.target = MenuItemTarget::none;
        item.action.clear();
        item.handler = nullptr;
        item.validator = nullptr;
        item.isEnabled = false;
        return;
    }
    // The item's handler and validator may outlive the updater, so both capture a QPointer and
    // check it before use.
    QPointer<SoftwareUpdater> updater(m_updater.get());
    item.target = MenuItemTarget::owner;
    item.action = QStringLiteral("checkForUpdates:");
    item.handler = [updater] {
        if (updater)
            updater->checkForUpdates();
    };
    item.validator = [updater] {
        return updater && updater->canCheckForUpdates();
    };
    // This is only the state at configuration time; the validator re-checks canCheckForUpdates
    // each time it is asked.
    item.isEnabled = m_updater->canCheckForUpdates();
}

void UpdateController::updaterFinishedCheck(const SoftwareUpdateCheck &check)
{
    // A background check speaks up only when it found something; a check the user asked for
    // always answers.
    const bool foundUpdate = check.outcome.has_value() && check.outcome->has_value();
    // For example, a background check that failed or found nothing shows no window, while a failed
    // check the user started shows the error.
    if ((check.userInitiated || foundUpdate) && m_presentCheck)
        m_presentCheck(check);
}

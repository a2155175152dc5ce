/*
 * Holds the settings window's copy of the updater's state and forwards the About pane's three
 * operations to stored function objects. The two switch setters publish the new value first and
 * then call their action, so the switch moves at once and the controller's later publish can
 * overwrite it. The publish functions assign and emit without checking availability. The default
 * constructor leaves m_isAvailable false, so every pane operation returns early.
 */
#include "UpdateSettingsModel.h"

// No-op lambdas keep every function object non-empty. Calling an empty std::function would throw
// std::bad_function_call.
UpdateSettingsModel::UpdateSettingsModel(QObject *parent)
    : QObject(parent)
    , m_setAutomaticallyChecksForUpdatesAction([](bool) {})
    , m_setAutomaticallyDownloadsUpdatesAction([](bool) {})
    , m_checkForUpdatesAction([] {})
{ }

// The only constructor that sets m_isAvailable to true. The property is CONSTANT, so a model never
// changes between available and unavailable.
UpdateSettingsModel::UpdateSettingsModel(bool canCheckForUpdates,
                                         bool automaticallyChecksForUpdates,
                                         bool automaticallyDownloadsUpdates,
                                         bool allowsAutomaticUpdates,
                                         std::optional<QDateTime> lastUpdateCheckDate,
                                         FlagAction setAutomaticallyChecksForUpdatesAction,
                                         FlagAction setAutomaticallyDownloadsUpdatesAction,
                                         Action checkForUpdatesAction,
                                         QObject *parent)
    : QObject(parent)
    , m_isAvailable(true)
    , m_canCheckForUpdates(canCheckForUpdates)
    , m_automaticallyChecksForUpdates(automaticallyChecksForUpdates)
    , m_automaticallyDownloadsUpdates(automaticallyDownloadsUpdates)
    , m_allowsAutomaticUpdates(allowsAutomaticUpdates)
    , m_lastUpdateCheckDate(std::move(lastUpdateCheckDate))
    , m_setAutomaticallyChecksForUpdatesAction(std::move(setAutomaticallyChecksForUpdatesAction))
    , m_setAutomaticallyDownloadsUpdatesAction(std::move(setAutomaticallyDownloadsUpdatesAction))
    , m_checkForUpdatesAction(std::move(checkForUpdatesAction))
{ }

void UpdateSettingsModel::setAutomaticallyChecksForUpdates(bool value)
{
    if (!m_isAvailable)
        return;
    // Shown at once; the updater's own report overwrites it if it keeps another value.
    publishAutomaticallyChecksForUpdates(value);
    m_setAutomaticallyChecksForUpdatesAction(value);
}

void UpdateSettingsModel::setAutomaticallyDownloadsUpdates(bool value)
{
    // Example: with automatic checks off, calling this with true leaves the value unchanged and
    // does not reach the updater. The same happens when this build may not update itself.
    if (!m_isAvailable || !m_automaticallyChecksForUpdates || !m_allowsAutomaticUpdates)
        return;
    // Publishes before calling the action, like the checks setter, so the pane reflects the choice
    // before the updater answers.
    publishAutomaticallyDownloadsUpdates(value);
    m_setAutomaticallyDownloadsUpdatesAction(value);
}

void UpdateSettingsModel::checkForUpdates()
{
    // Nothing is published here; only the action is called, and any result arrives through the
    // publish functions.
    if (!m_isAvailable || !m_canCheckForUpdates)
        return;
    m_checkForUpdatesAction();
}

void UpdateSettingsModel::publishCanCheckForUpdates(bool value)
{
    // Not guarded by availability, so the controller can write to an unavailable model too.
    m_canCheckForUpdates = value;
    Q_EMIT canCheckForUpdatesChanged();
}

void UpdateSettingsModel::publishAutomaticallyChecksForUpdates(bool value)
{
    m_automaticallyChecksForUpdates = value;
    Q_EMIT automaticallyChecksForUpdatesChanged();
}

void UpdateSettingsModel::publishAutomaticallyDownloadsUpdates(bool value)
{
    m_automaticallyDownloadsUpdates = value;
    Q_EMIT automaticallyDownloadsUpdatesChanged();
}

void UpdateSettingsModel::publishAllowsAutomaticUpdates(bool value)
{
    m_allowsAutomaticUpdates = value;
    Q_EMIT allowsAutomaticUpdatesChanged();
}

void UpdateSettingsModel::publishLastUpdateCheckDate(std::optional<QDateTime> value)
{
    // Passing nullopt clears the date. This value has a change signal but no Q_PROPERTY, so
    // readers must connect to the signal directly.
    m_lastUpdateCheckDate = std::move(value);
    Q_EMIT lastUpdateCheckDateChanged();
}

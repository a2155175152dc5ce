#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

// The settings window's mirror of the updater. The update controller creates it and is the only
// writer of its published values (the publish… functions); the About pane reads them and calls
// the three operations. Every publish notifies, also when the value is the same, because the
// pane's switch may show a value the updater has just refused.
class UpdateSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates NOTIFY
                       automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool automaticallyDownloadsUpdates READ automaticallyDownloadsUpdates NOTIFY
                       automaticallyDownloadsUpdatesChanged)
    Q_PROPERTY(bool allowsAutomaticUpdates READ allowsAutomaticUpdates NOTIFY
                       allowsAutomaticUpdatesChanged)

public:
    using FlagAction = std::function<void(bool)>;
    using Action = std::function<void()>;

    // Unavailable: every flag false, no date, actions that do nothing.
    explicit UpdateSettingsModel(QObject *parent = nullptr);
    // Available, with the updater's values and the functions that reach it.
    UpdateSettingsModel(bool canCheckForUpdates,
                        bool automaticallyChecksForUpdates,
                        bool automaticallyDownloadsUpdates,
                        bool allowsAutomaticUpdates,
                        std::optional<QDateTime> lastUpdateCheckDate,
                        FlagAction setAutomaticallyChecksForUpdatesAction,
                        FlagAction setAutomaticallyDownloadsUpdatesAction,
                        Action checkForUpdatesAction,
                        QObject *parent = nullptr);

    bool isAvailable() const { return m_isAvailable; }
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    bool automaticallyDownloadsUpdates() const { return m_automaticallyDownloadsUpdates; }
    bool allowsAutomaticUpdates() const { return m_allowsAutomaticUpdates; }
    std::optional<QDateTime> lastUpdateCheckDate() const { return m_lastUpdateCheckDate; }

    // The pane's operations; each does nothing while updates are unavailable.
    void setAutomaticallyChecksForUpdates(bool value);
    // Only while automatic checks are on and this build may update itself.
    void setAutomaticallyDownloadsUpdates(bool value);
    // Only while the updater can check.
    void checkForUpdates();

    // The update controller's writes.
    void publishCanCheckForUpdates(bool value);
    void publishAutomaticallyChecksForUpdates(bool value);
    void publishAutomaticallyDownloadsUpdates(bool value);
    void publishAllowsAutomaticUpdates(bool value);
    void publishLastUpdateCheckDate(std::optional<QDateTime> value);

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void automaticallyDownloadsUpdatesChanged();
    void allowsAutomaticUpdatesChanged();
    void lastUpdateCheckDateChanged();

private:
    bool m_isAvailable = false;
    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
    bool m_automaticallyDownloadsUpdates = false;
    bool m_allowsAutomaticUpdates = false;
    std::optional<QDateTime> m_lastUpdateCheckDate;
    FlagAction m_setAutomaticallyChecksForUpdatesAction;
    FlagAction m_setAutomaticallyDownloadsUpdatesAction;
    Action m_checkForUpdatesAction;
};

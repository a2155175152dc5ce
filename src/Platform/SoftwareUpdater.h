#pragma once

#include "Platform/SoftwareUpdateFeed.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

class UserDefaults;

struct SoftwareUpdaterError
{
    enum class Kind {
        invalidFeedAddress, // not https, or no host: the updater refuses to start
        download, // the feed could not be fetched
        invalidFeed, // the feed's content is not what we publish
    };
    Kind kind = Kind::download;
    QString detail;

    QString description() const;
    bool operator==(const SoftwareUpdaterError &) const = default;
};

// The end of one check: nullopt when this build is current, else the newer build.
struct SoftwareUpdateCheck
{
    bool userInitiated = false;
    std::expected<std::optional<SoftwareUpdateFeed>, SoftwareUpdaterError> outcome;
};

// Checks the update feed, by hand or about once a day in the background. This build has no
// installer of its own, so it never downloads or installs anything: a check tells whether a newer
// build exists and where to get it. It is created only for a valid configuration and refuses to
// start without an https feed, so an unconfigured build never touches the network.
class SoftwareUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                       setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool automaticallyDownloadsUpdates READ automaticallyDownloadsUpdates WRITE
                       setAutomaticallyDownloadsUpdates NOTIFY automaticallyDownloadsUpdatesChanged)
    Q_PROPERTY(bool allowsAutomaticUpdates READ allowsAutomaticUpdates CONSTANT)

public:
    // The feed's bytes. (A bare QByteArray inside std::expected inside a task does not compile
    // with g++ 12 under assertions: the byte array converts from nullptr, which sends the
    // handle's null test through expected's comparison.)
    struct FeedData
    {
        QByteArray bytes;
    };
    using FeedFetcher
            = std::function<QCoro::Task<std::expected<FeedData, SoftwareUpdaterError>>(QUrl)>;

    // The user defaults keep the two automatic flags and the last check date between launches.
    static const QString automaticallyChecksKey;
    static const QString automaticallyDownloadsKey;
    static const QString lastCheckDateKey;
    static constexpr std::chrono::hours backgroundInterval{24};

    SoftwareUpdater(QUrl feedURL,
                    QString runningBuildVersion,
                    UserDefaults *defaults,
                    FeedFetcher fetcher = networkFetcher(),
                    std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc,
                    QObject *parent = nullptr);

    // GETs the feed over https with a size cap and a transfer timeout.
    static FeedFetcher networkFetcher();

    [[nodiscard]] std::expected<void, SoftwareUpdaterError> start();
    bool isStarted() const { return m_started; }

    bool canCheckForUpdates() const { return m_started && !m_checking; }
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecks; }
    bool automaticallyDownloadsUpdates() const { return m_automaticallyDownloads; }
    // Installing needs an installer this build does not have.
    bool allowsAutomaticUpdates() const { return false; }
    std::optional<QDateTime> lastUpdateCheckDate() const { return m_lastCheckDate; }

    void setAutomaticallyChecksForUpdates(bool value);
    void setAutomaticallyDownloadsUpdates(bool value);

    // A check the user asked for; ignored while one runs or before the start.
    void checkForUpdates();

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void automaticallyDownloadsUpdatesChanged();
    void lastUpdateCheckDateChanged();
    // Every check that was started ends here exactly once.
    void updateCheckFinished(const SoftwareUpdateCheck &check);

private:
    void beginCheck(bool userInitiated);
    QCoro::Task<> runCheck(bool userInitiated);
    void scheduleBackgroundCheck();

    QUrl m_feedURL;
    QString m_runningBuild;
    UserDefaults *m_defaults;
    FeedFetcher m_fetcher;
    std::function<QDateTime()> m_clock;
    bool m_started = false;
    bool m_checking = false;
    bool m_automaticallyChecks = false;
    bool m_automaticallyDownloads = false;
    std::optional<QDateTime> m_lastCheckDate;
    std::optional<QDateTime> m_lastAttemptDate;
    QTimer m_backgroundTimer;
};

/*
 * Checks an https update feed on the user's request or from a single-shot timer, and reports each
 * finished check through updateCheckFinished. The constructor restores the two automatic flags and
 * the last check date from the user defaults. Nothing runs until start() accepts the feed address.
 * beginCheck marks a check as running and hands off to the runCheck coroutine, which awaits the
 * injected fetcher and parses the feed. It records the check date only when a feed parsed, then
 * clears the running flag and reschedules the timer from the later of the last check and the last
 * attempt.
 */
#include "SoftwareUpdater.h"

#include "Models/JsonTextForms.h"
#include "Platform/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include <memory>

const QString SoftwareUpdater::automaticallyChecksKey
        = QStringLiteral("updates.automaticallyChecks");
const QString SoftwareUpdater::automaticallyDownloadsKey
        = QStringLiteral("updates.automaticallyDownloads");
const QString SoftwareUpdater::lastCheckDateKey = QStringLiteral("updates.lastCheckDate");

QString SoftwareUpdaterError::description() const
{
    switch (kind) {
    case Kind::invalidFeedAddress:
        return QStringLiteral("The update feed address is not a secure web address: %1")
                .arg(detail);
    case Kind::download:
        return QStringLiteral("The update feed could not be downloaded: %1").arg(detail);
    case Kind::invalidFeed:
        return detail;
    }
    // Reached only for a value outside the three kinds, such as one cast from an integer.
    return {};
}

namespace {

// One MiB: used both to abort a transfer while it runs and to reject what was finally read.
constexpr qint64 maximumFeedSize = 1024 * 1024;
constexpr int transferTimeoutMs = 30'000;

bool isSecureFeed(const QUrl &url)
{
    // The scheme is compared lowercased, so "HTTPS" passes too; an address with an empty host is
    // refused.
    return url.isValid() && url.scheme().toLower() == QLatin1String("https")
            && !url.host().isEmpty();
}

} // namespace

SoftwareUpdater::SoftwareUpdater(QUrl feedURL,
                                 QString runningBuildVersion,
                                 UserDefaults *defaults,
                                 FeedFetcher fetcher,
                                 std::function<QDateTime()> clock,
                                 QObject *parent)
    : QObject(parent)
    , m_feedURL(std::move(feedURL))
    , m_runningBuild(std::move(runningBuildVersion))
    , m_defaults(defaults)
    , m_fetcher(std::move(fetcher))
    , m_clock(std::move(clock))
{
    // Single-shot: each firing runs one check, and scheduleBackgroundCheck computes the next delay
    // again once that check ends.
    m_backgroundTimer.setSingleShot(true);
    connect(&m_backgroundTimer, &QTimer::timeout, this, [this] { beginCheck(false); });

    // Background checks reach the network, so they stay off until the user turns them on.
    m_automaticallyChecks = m_defaults->boolValue(automaticallyChecksKey, false);
    m_automaticallyDownloads = m_defaults->boolValue(automaticallyDownloadsKey, false);
    const QString last = m_defaults->stringValue(lastCheckDateKey);
    // With no stored date the field stays empty, so the first background check after start() has
    // no delay.
    if (!last.isNull())
        m_lastCheckDate = Json::parseDate(last);
}

SoftwareUpdater::FeedFetcher SoftwareUpdater::networkFetcher()
{
    return [](QUrl url) -> QCoro::Task<std::expected<FeedData, SoftwareUpdaterError>> {
        // The manager lives in the coroutine frame; owned is declared later, so the reply is
        // deleted before its manager.
        auto manager = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(url);
        // Redirects are followed except from https to http, so a redirect cannot move the fetch
        // off https.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(transferTimeoutMs);
        QNetworkReply *reply = manager->get(request);
        // A feed far larger than ours is not ours: stop reading instead of filling memory.
        QObject::connect(
                reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
                    // Checked on every progress report, whatever total the server announced.
                    if (received > maximumFeedSize)
                        reply->abort();
                });
        co_await qCoro(reply).waitForFinished();
        // Taken over only after the wait, so the reply is deleted on every return path; an aborted
        // reply reports an error and ends in the branch below.
        std::unique_ptr<QNetworkReply> owned(reply);
        if (reply->error() != QNetworkReply::NoError) {
            co_return std::unexpected(SoftwareUpdaterError{SoftwareUpdaterError::Kind::download,
                                                           reply->errorString()});
        }
        // Reading one byte past the cap tells a body of exactly 1,048,576 bytes, which is
        // accepted, from one of 1,048,577, which is refused.
        const QByteArray data = reply->read(maximumFeedSize + 1);
        if (data.size() > maximumFeedSize) {
            co_return std::unexpected(
                    SoftwareUpdaterError{SoftwareUpdaterError::Kind::download,
                                         QStringLiteral("The feed is too large.")});
        }
        co_return FeedData{data};
    };
}

std::expected<void, SoftwareUpdaterError> SoftwareUpdater::start()
{
    // A second call succeeds without scheduling again or emitting again.
    if (m_started)
        return {};
    if (!isSecureFeed(m_feedURL)) {
        return std::unexpected(SoftwareUpdaterError{SoftwareUpdaterError::Kind::invalidFeedAddress,
                                                    m_feedURL.toDisplayString()});
    }
    // Set before scheduling, since scheduleBackgroundCheck returns early while m_started is false.
    m_started = true;
    Q_EMIT canCheckForUpdatesChanged();
    scheduleBackgroundCheck();
    return {};
}

void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool value)
{
    if (value == m_automaticallyChecks)
        return;
    m_automaticallyChecks = value;
    m_defaults->setValue(automaticallyChecksKey, value);
    Q_EMIT automaticallyChecksForUpdatesChanged();
    scheduleBackgroundCheck();
}

void SoftwareUpdater::setAutomaticallyDownloadsUpdates(bool value)
{
    if (value == m_automaticallyDownloads)
        return;
    m_automaticallyDownloads = value;
    m_defaults->setValue(automaticallyDownloadsKey, value);
    Q_EMIT automaticallyDownloadsUpdatesChanged();
}

void SoftwareUpdater::checkForUpdates()
{
    beginCheck(true);
}

void SoftwareUpdater::beginCheck(bool userInitiated)
{
    // Before start() or during a running check, this returns without a check, so
    // updateCheckFinished is not emitted either.
    if (!canCheckForUpdates())
        return;
    // Stops any pending background firing so it cannot start a second check; runCheck reschedules
    // when this one ends.
    m_backgroundTimer.stop();
    m_checking = true;
    // Recorded before the fetch, so the next try is spaced even when this one fails.
    m_lastAttemptDate = m_clock();
    Q_EMIT canCheckForUpdatesChanged();
    runCheck(userInitiated);
}

QCoro::Task<> SoftwareUpdater::runCheck(bool userInitiated)
{
    // The updater may be destroyed while the fetch is suspended. The fetcher is copied into the
    // frame so the function it calls stays alive across the await.
    QPointer<SoftwareUpdater> self(this);
    const FeedFetcher fetcher = m_fetcher;
    const auto data = co_await fetcher(m_feedURL);
    // After destruction no member is touched and no signal fires.
    if (!self)
        co_return;

    SoftwareUpdateCheck check{userInitiated, std::optional<SoftwareUpdateFeed>()};
    if (!data) {
        check.outcome = std::unexpected(data.error());
    } else if (const auto feed = SoftwareUpdateFeed::parse(data->bytes); !feed) {
        check.outcome = std::unexpected(SoftwareUpdaterError{
                SoftwareUpdaterError::Kind::invalidFeed, feed.error().description()});
    } else {
        // The feed answered: that is a check, whatever it says.
        m_lastCheckDate = Json::wholeSeconds(m_clock());
        // A failed download or parse leaves the stored date as it was; only the attempt date
        // moved.
        m_defaults->setValue(lastCheckDateKey, Json::formatDate(*m_lastCheckDate));
        Q_EMIT lastUpdateCheckDateChanged();
        // Only a newer feed replaces the nullopt that means this build is current.
        if (feed->isNewerThan(m_runningBuild))
            check.outcome = *feed;
    }
    // Cleared before rescheduling, since scheduleBackgroundCheck does nothing during a check, and
    // before the finished signal, so a receiver can start another check at once.
    m_checking = false;
    Q_EMIT canCheckForUpdatesChanged();
    scheduleBackgroundCheck();
    Q_EMIT updateCheckFinished(check);
}

void SoftwareUpdater::scheduleBackgroundCheck()
{
    m_backgroundTimer.stop();
    if (!m_started || !m_automaticallyChecks || m_checking)
        return;
    // A failed attempt counts as well, so an unreachable feed is not asked again at once.
    std::optional<QDateTime> last = m_lastCheckDate;
    // With a check 30 hours ago and a failed attempt 2 hours ago, the attempt is later and wins,
    // giving a 22-hour delay.
    if (m_lastAttemptDate && (!last || *last < *m_lastAttemptDate))
        last = m_lastAttemptDate;
    std::chrono::milliseconds delay{0};
    if (last) {
        const qint64 sinceLast = last->msecsTo(m_clock());
        const qint64 interval
                = std::chrono::duration_cast<std::chrono::milliseconds>(backgroundInterval).count();
        // A check 30 hours ago gives -6 h, raised to 0 for an immediate try. A clock set back
        // before the last check gives more than 24 h, lowered to 24 h.
        delay = std::chrono::milliseconds(std::clamp<qint64>(interval - sinceLast, 0, interval));
    }
    m_backgroundTimer.start(delay);
}

/*
 * Tests SoftwareUpdater against a FakeUpdateFeed fetcher and TemporaryDefaults storage, plus an
 * injected clock with a fixed instant where dates matter. Each updater gets the feed URL, its own
 * build "100", the storage and the fetcher. start() must succeed before any check is allowed, and
 * each check ends in one updateCheckFinished that carries a SoftwareUpdateCheck. The tests cover
 * feed-address checks, build comparison, one check at a time and persisted automatic flags. They
 * also cover background checks run from the event loop and the real network fetcher against an
 * unreachable port.
 */
#include "FakeUpdateFeed.h"
#include "Platform/SoftwareUpdater.h"
#include "TemporaryDefaults.h"
#include "support/CoroutineTest.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTcpServer>

namespace {

const QUrl feedURL(QStringLiteral("https://updates.example.com/feed.json"));
// The fixed instant the injected clock returns, so the stored and reported last-check dates can be
// compared exactly.
const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);

} // namespace

class TestSoftwareUpdater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test gets fresh defaults, so flags and dates written by one test cannot leak into the
    // next.
    void init() { m_defaults = TemporaryDefaults(); }
    void refusesToStartWithoutSecureFeed_data();
    void refusesToStartWithoutSecureFeed();
    void cannotCheckBeforeStart();
    void userCheckReportsOutcome_data();
    void userCheckReportsOutcome();
    void cannotCheckWhileChecking();
    void flagsPersist();
    void backgroundCheckWhenDue();
    void noBackgroundCheckUntilTurnedOn();
    void failedFetchIsNotRetriedAtOnce();
    void networkFetcherReportsUnreachableFeed();

private:
    TemporaryDefaults m_defaults;
};

void TestSoftwareUpdater::refusesToStartWithoutSecureFeed_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("http") << QUrl(QStringLiteral("http://updates.example.com/feed"));
    QTest::newRow("no host") << QUrl(QStringLiteral("https:///feed"));
    // An address that is not https, has no host or is empty makes start() fail with
    // invalidFeedAddress, and the updater then never asks the feed.
    QTest::newRow("empty") << QUrl();
}

void TestSoftwareUpdater::refusesToStartWithoutSecureFeed()
{
    QFETCH(QUrl, url);
    FakeUpdateFeed feed;
    SoftwareUpdater updater(url, QStringLiteral("100"), m_defaults.get(), feed.fetcher());
    const auto started = updater.start();
    QVERIFY(!started);
    QCOMPARE(started.error().kind, SoftwareUpdaterError::Kind::invalidFeedAddress);
    QVERIFY(!updater.canCheckForUpdates());
    updater.checkForUpdates();
    QCOMPARE(feed.requestCount, 0);
}

void TestSoftwareUpdater::cannotCheckBeforeStart()
{
    FakeUpdateFeed feed;
    SoftwareUpdater updater(feedURL, QStringLiteral("100"), m_defaults.get(), feed.fetcher());
    // Before start() checking is disabled and a request never reaches the fetcher. After start()
    // it is enabled, while automatic updates stay off by default.
    QVERIFY(!updater.canCheckForUpdates());
    updater.checkForUpdates();
    QCOMPARE(feed.requestCount, 0);
    QVERIFY_EXPECTED(updater.start());
    QVERIFY(updater.canCheckForUpdates());
    QVERIFY(!updater.allowsAutomaticUpdates());
}

void TestSoftwareUpdater::userCheckReportsOutcome_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("newerShortVersion");

    QTest::newRow("same build") << FakeUpdateFeed::feed("100", "1.0.0") << true << QString();
    // Builds compare as numbers. "99" counts as older than "100" even though it sorts after it as
    // text, and only "1000" yields a newer release.
    QTest::newRow("older build") << FakeUpdateFeed::feed("99", "0.9.9") << true << QString();
    QTest::newRow("newer build by value, not by text")
            << FakeUpdateFeed::feed("1000", "1.1.0") << true << QStringLiteral("1.1.0");
    // A document that is not JSON, names an http download page or lacks a version makes the check
    // fail rather than report "no update".
    QTest::newRow("not JSON") << QByteArray("<rss/>") << false << QString();
    QTest::newRow("download page not https")
            << QByteArray("{\"version\": \"200\", \"shortVersion\": \"2\", \"downloadURL\": "
                          "\"http://example.com/d\"}")
            << false << QString();
    QTest::newRow("missing version")
            << QByteArray("{\"shortVersion\": \"2\", \"downloadURL\": \"https://example.com/d\"}")
            << false << QString();
}

void TestSoftwareUpdater::userCheckReportsOutcome()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, succeeds);
    QFETCH(QString, newerShortVersion);

    FakeUpdateFeed feed;
    // The fake answers at once unless answersAtOnce is cleared, so the check has finished by the
    // time checkForUpdates returns.
    feed.answer = SoftwareUpdater::FeedData{document};
    TemporaryDefaults storage;
    SoftwareUpdater updater(
            feedURL, QStringLiteral("100"), storage.get(), feed.fetcher(), [] { return now; });
    QVERIFY_EXPECTED(updater.start());
    QSignalSpy finished(&updater, &SoftwareUpdater::updateCheckFinished);

    updater.checkForUpdates();

    QCOMPARE(finished.count(), 1);
    const auto check = finished.first().first().value<SoftwareUpdateCheck>();
    QVERIFY(check.userInitiated);
    // A failed check has no outcome. A successful one holds an optional release that is present
    // only when the feed's build is newer.
    QCOMPARE(check.outcome.has_value(), succeeds);
    if (succeeds) {
        QCOMPARE(check.outcome->has_value(), !newerShortVersion.isEmpty());
        if (check.outcome->has_value())
            QCOMPARE((*check.outcome)->shortVersion, newerShortVersion);
        QCOMPARE(updater.lastUpdateCheckDate(), std::optional<QDateTime>(now));
        // The check date is stored as ISO text in UTC, with a Z suffix, under lastCheckDateKey.
        QCOMPARE(storage.get()->stringValue(SoftwareUpdater::lastCheckDateKey),
                 QStringLiteral("2026-03-01T09:30:00Z"));
    } else {
        // Only an answer from the feed counts as a check.
        QCOMPARE(updater.lastUpdateCheckDate(), std::nullopt);
    }
    QVERIFY(updater.canCheckForUpdates());
}

void TestSoftwareUpdater::cannotCheckWhileChecking()
{
    FakeUpdateFeed feed;
    feed.answersAtOnce = false;
    SoftwareUpdater updater(feedURL, QStringLiteral("100"), m_defaults.get(), feed.fetcher());
    QVERIFY_EXPECTED(updater.start());
    QSignalSpy canCheck(&updater, &SoftwareUpdater::canCheckForUpdatesChanged);
    QSignalSpy finished(&updater, &SoftwareUpdater::updateCheckFinished);

    updater.checkForUpdates();
    // While the first fetch is pending, checking is disabled and the second request is dropped, so
    // the feed sees just one request.
    QVERIFY(!updater.canCheckForUpdates());
    updater.checkForUpdates();
    QCOMPARE(feed.requestCount, 1);

    feed.release();
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(updater.canCheckForUpdates());
    // Two changes: off when the check began and on again when it finished.
    QCOMPARE(canCheck.count(), 2);
}

void TestSoftwareUpdater::flagsPersist()
{
    TemporaryDefaults storage;
    {
        SoftwareUpdater updater(
                feedURL, QStringLiteral("100"), storage.get(), FakeUpdateFeed().fetcher());
        QVERIFY(!updater.automaticallyChecksForUpdates());
        QVERIFY(!updater.automaticallyDownloadsUpdates());
        QSignalSpy checks(&updater, &SoftwareUpdater::automaticallyChecksForUpdatesChanged);
        updater.setAutomaticallyChecksForUpdates(true);
        // Setting the same value twice emits one change signal, not two.
        updater.setAutomaticallyChecksForUpdates(true);
        updater.setAutomaticallyDownloadsUpdates(true);
        QCOMPARE(checks.count(), 1);
    }
    // Reading through a reopened copy of the storage shows the flags were written to the store,
    // not only held by the updater that is now destroyed.
    const auto file = storage.reopened();
    SoftwareUpdater reopened(
            feedURL, QStringLiteral("100"), file.get(), FakeUpdateFeed().fetcher());
    QVERIFY(reopened.automaticallyChecksForUpdates());
    QVERIFY(reopened.automaticallyDownloadsUpdates());
}

void TestSoftwareUpdater::backgroundCheckWhenDue()
{
    TemporaryDefaults storage;
    storage.get()->setValue(SoftwareUpdater::automaticallyChecksKey, true);
    storage.get()->setValue(SoftwareUpdater::lastCheckDateKey,
                            QStringLiteral("2026-02-28T09:00:00Z"));
    FakeUpdateFeed feed;
    SoftwareUpdater updater(
            feedURL, QStringLiteral("100"), storage.get(), feed.fetcher(), [] { return now; });
    QSignalSpy finished(&updater, &SoftwareUpdater::updateCheckFinished);

    QVERIFY_EXPECTED(updater.start());
    // Due since half an hour: checked from the event loop, not inside the start.
    QCOMPARE(feed.requestCount, 0);
    QVERIFY(finished.wait(QuillstemTest::hangBoundMs(5000)));
    // A check the updater started on its own is reported with userInitiated false.
    QVERIFY(!finished.first().first().value<SoftwareUpdateCheck>().userInitiated);
    QCOMPARE(updater.lastUpdateCheckDate(), std::optional<QDateTime>(now));
}

void TestSoftwareUpdater::noBackgroundCheckUntilTurnedOn()
{
    FakeUpdateFeed feed;
    SoftwareUpdater updater(
            feedURL, QStringLiteral("100"), m_defaults.get(), feed.fetcher(), [] { return now; });
    QSignalSpy finished(&updater, &SoftwareUpdater::updateCheckFinished);
    QVERIFY_EXPECTED(updater.start());
    // One pass of the event loop gives any scheduled check its chance; with automatic checks off,
    // none is made.
    QCoreApplication::processEvents();
    QCOMPARE(feed.requestCount, 0);

    // Turning automatic checks on starts a check without calling start() again.
    updater.setAutomaticallyChecksForUpdates(true);
    QVERIFY(finished.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(feed.requestCount, 1);
}

void TestSoftwareUpdater::failedFetchIsNotRetriedAtOnce()
{
    TemporaryDefaults storage;
    storage.get()->setValue(SoftwareUpdater::automaticallyChecksKey, true);
    FakeUpdateFeed feed;
    // Every fetch fails with a download error.
    feed.answer = std::unexpected(
            SoftwareUpdaterError{SoftwareUpdaterError::Kind::download, QStringLiteral("offline")});
    SoftwareUpdater updater(
            feedURL, QStringLiteral("100"), storage.get(), feed.fetcher(), [] { return now; });
    QSignalSpy finished(&updater, &SoftwareUpdater::updateCheckFinished);
    QVERIFY_EXPECTED(updater.start());
    QVERIFY(finished.wait(QuillstemTest::hangBoundMs(5000)));
    // After the failed background check, no second one comes within 200 ms, so a failure does not
    // make a check due again at once.
    QVERIFY(!finished.wait(200));
    QCOMPARE(feed.requestCount, 1);
}

void TestSoftwareUpdater::networkFetcherReportsUnreachableFeed()
{
    // A port that was just free: nothing answers there.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    server.close();
    QUrl url(QStringLiteral("https://127.0.0.1/feed.json"));
    url.setPort(port);
    // networkFetcher() returns a callable. Awaiting it against the closed port must yield a
    // download error rather than feed data.
    QS_AWAIT(result, SoftwareUpdater::networkFetcher()(url));
    QVERIFY(!result);
    QCOMPARE(result.error().kind, SoftwareUpdaterError::Kind::download);
}

QS_REGISTER_TEST(TestSoftwareUpdater);
#include "tst_SoftwareUpdater.moc"

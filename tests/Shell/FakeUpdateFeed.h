/*
 * Stands in for the software updater's feed fetch: fetcher() returns a coroutine that counts each
 * request and returns answer, at once or, with answersAtOnce false, only after release() emits
 * released. Since answer is read when the coroutine ends, a test may change it, often to feed(),
 * until then.
 */
#pragma once

#include "Platform/SoftwareUpdater.h"

#include <QObject>

#include <QCoro/QCoroSignal>

#include <memory>

// A feed that answers only when the test releases it, and storage that lives in memory.
class FakeUpdateFeed : public QObject
{
    Q_OBJECT
public:
    int requestCount = 0;
    bool answersAtOnce = true;
    std::expected<SoftwareUpdater::FeedData, SoftwareUpdaterError> answer
            = SoftwareUpdater::FeedData{
                    QByteArrayLiteral("{\"version\": \"100\", \"shortVersion\": \"1.0.0\", "
                                      "\"downloadURL\": \"https://example.com/d\"}")};

    void release() { Q_EMIT released(); }

    SoftwareUpdater::FeedFetcher fetcher()
    {
        return [this](QUrl) -> QCoro::Task<std::expected<SoftwareUpdater::FeedData,
                                                         SoftwareUpdaterError>> {
            ++requestCount;
            // While held, several requests can wait on one release, which resumes them all.
            if (!answersAtOnce)
                co_await qCoro(this, &FakeUpdateFeed::released);
            co_return answer;
        };
    }

    static QByteArray feed(const char *version, const char *shortVersion)
    {
        return QStringLiteral("{\"version\": \"%1\", \"shortVersion\": \"%2\", \"downloadURL\": "
                              "\"https://example.com/d\"}")
                .arg(QLatin1String(version), QLatin1String(shortVersion))
                .toUtf8();
    }

Q_SIGNALS:
    void released();
};

#pragma once

#include "Platform/NotificationCenter.h"

#include <QList>
#include <QObject>

#include <QCoro/QCoroSignal>

// A notification centre whose permission the test sets. With `holdsAnswers` the permission
// answers wait until the test calls answer(), so that a test can act in between.
class FakeNotificationCenter : public QObject, public NotificationCenter
{
    Q_OBJECT

public:
    UserNotificationAuthorizationStatus status = UserNotificationAuthorizationStatus::authorized;
    // What the prompt makes of a status that was not determined.
    bool grantsAtPrompt = true;
    bool holdsAnswers = false;

    int statusReads = 0;
    int prompts = 0;
    // Held answers that reached their waiter.
    int answersDelivered = 0;
    QList<NotificationRequest> added;

    QCoro::Task<UserNotificationAuthorizationStatus> authorizationStatus() override
    {
        ++statusReads;
        if (holdsAnswers) {
            co_await qCoro(this, &FakeNotificationCenter::answered);
            ++answersDelivered;
        }
        co_return status;
    }

    QCoro::Task<bool> requestAuthorization() override
    {
        ++prompts;
        if (holdsAnswers) {
            co_await qCoro(this, &FakeNotificationCenter::answered);
            ++answersDelivered;
        }
        status = grantsAtPrompt ? UserNotificationAuthorizationStatus::authorized
                                : UserNotificationAuthorizationStatus::denied;
        co_return grantsAtPrompt;
    }

    void add(NotificationRequest request) override
    {
        added.append(std::move(request));
        Q_EMIT notificationAdded();
    }

    void answer() { Q_EMIT answered(); }

Q_SIGNALS:
    void answered();
    void notificationAdded();
};

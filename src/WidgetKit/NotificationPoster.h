#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Posts named, process-wide notifications with no sender and no payload, for rows that announce
// their changes to whoever listens by name.
class NotificationPoster : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void postNotification(const QString &name) = 0;

    // Posts `names` in order on a later turn of the event loop, as one batch; nothing is queued
    // for an empty list, and a poster gone by then posts nothing.
    static void postLater(NotificationPoster *poster, const QStringList &names);
};

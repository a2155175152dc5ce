/*
 * Defers a batch of names to the event loop. Because the call is queued on poster itself, Qt drops
 * it if poster is destroyed first.
 */
#include "NotificationPoster.h"

#include <QMetaObject>

void NotificationPoster::postLater(NotificationPoster *poster, const QStringList &names)
{
    if (!poster || names.isEmpty())
        return;
    QMetaObject::invokeMethod(
            poster,
            [poster, names] {
                for (const QString &name : names)
                    poster->postNotification(name);
            },
            Qt::QueuedConnection);
}

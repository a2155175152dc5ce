#include "SettingsNotificationPoster.h"

#include <QMetaObject>

// Posts a list of notification names later, in order, from the event loop. A null poster or an
// empty list does nothing.
void SettingsNotificationPoster::postLater(SettingsNotificationPoster *poster,
                                           const QStringList &names)
{
    if (!poster || names.isEmpty())
        return;
    // The queued call runs after the current call has returned. Because the poster is also the
    // context object, the call is dropped if the poster is destroyed first.
    QMetaObject::invokeMethod(
            poster,
            [poster, names] {
                for (const QString &name : names)
                    poster->postNotification(name);
            },
            Qt::QueuedConnection);
}

#pragma once

#include "WidgetKit/DefaultsStore.h"
#include "WidgetKit/NotificationPoster.h"

#include <QMap>
#include <QStringList>

#include <functional>

// An in-memory defaults store that announces every write, as the application's store does.
class FakeDefaultsStore : public DefaultsStore
{
    Q_OBJECT

public:
    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override
    {
        m_values.insert(key, value);
        ++writes;
        Q_EMIT valueChanged(key);
    }
    [[nodiscard]] bool contains(const QString &key) const { return m_values.contains(key); }

    int writes = 0;

private:
    QMap<QString, QVariant> m_values;
};

// Records what was posted, and lets a test look at the store at the moment of each post.
class FakeNotificationPoster : public NotificationPoster
{
    Q_OBJECT

public:
    void postNotification(const QString &name) override
    {
        posted.append(name);
        if (onPost)
            onPost(name);
    }

    QStringList posted;
    std::function<void(const QString &)> onPost;
};

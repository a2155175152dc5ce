#pragma once

#include "DefaultsStore.h"
#include "NotificationPoster.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

// One value of a defaults-backed row: where it is stored, what it is while absent, and what
// happens when it changes. The row it serves shows the value; this class decides when a change
// counts (only while the row is on screen, only when the value differs from the last one seen)
// and then runs the caller's action at once and posts the caller's notifications later.
template<typename T>
class DefaultsValue
{
public:
    using Convert = T (*)(const QVariant &);

    DefaultsValue(QString key,
                  T defaultValue,
                  Convert convert,
                  DefaultsStore *store,
                  NotificationPoster *poster,
                  QStringList notificationsToPost,
                  std::function<void(const T &)> changeAction)
        : m_key(std::move(key))
        , m_defaultValue(std::move(defaultValue))
        , m_convert(convert)
        , m_store(store)
        , m_poster(poster)
        , m_notificationsToPost(std::move(notificationsToPost))
        , m_changeAction(std::move(changeAction))
        , m_lastValue(stored())
    { }

    [[nodiscard]] const QString &key() const { return m_key; }
    [[nodiscard]] const T &defaultValue() const { return m_defaultValue; }

    // Reading never writes the default.
    [[nodiscard]] T stored() const
    {
        if (!m_store)
            return m_defaultValue;
        const QVariant value = m_store->value(m_key);
        return value.isValid() ? m_convert(value) : m_defaultValue;
    }

    void write(const T &value)
    {
        if (m_store)
            m_store->setValue(m_key, QVariant::fromValue(value));
    }

    // Calls `show` with the stored value whenever the key is written while `row` is visible,
    // then runs the change handling.
    void watch(QWidget *row, std::function<void(const T &)> show)
    {
        m_row = row;
        m_show = std::move(show);
        if (m_store) {
            QObject::connect(
                    m_store, &DefaultsStore::valueChanged, row, [this](const QString &key) {
                        if (key == m_key)
                            storedValueChanged();
                    });
        }
        m_show(m_lastValue);
    }

    // The row came on screen: take the stored value as it is, without treating it as a change.
    void resynchronize()
    {
        m_lastValue = stored();
        if (m_show)
            m_show(m_lastValue);
    }

    // Also called after the row itself wrote, for a store that stays silent or refused the write.
    void storedValueChanged()
    {
        if (!m_row || !m_row->isVisible())
            return;
        const T value = stored();
        m_show(value);
        if (value == m_lastValue)
            return;
        m_lastValue = value;
        if (m_changeAction)
            m_changeAction(value);
        NotificationPoster::postLater(m_poster, m_notificationsToPost);
    }

private:
    QString m_key;
    T m_defaultValue;
    Convert m_convert;
    QPointer<DefaultsStore> m_store;
    QPointer<NotificationPoster> m_poster;
    QStringList m_notificationsToPost;
    std::function<void(const T &)> m_changeAction;
    T m_lastValue;
    QWidget *m_row = nullptr;
    std::function<void(const T &)> m_show;
};

#include "SettingsDefaultsToggleRow.h"

#include "SettingsDefaultsStore.h"
#include "SettingsNotificationPoster.h"
#include "SettingsSwitch.h"

SettingsDefaultsToggleRow::SettingsDefaultsToggleRow(const QString &symbol,
                                                     const QList<QColor> &iconColors,
                                                     const QString &title,
                                                     const std::optional<QString> &subtitle,
                                                     const QString &key,
                                                     bool defaultValue,
                                                     SettingsDefaultsStore *store,
                                                     SettingsNotificationPoster *poster,
                                                     const QStringList &notificationsToPost,
                                                     std::function<void(bool)> changeAction,
                                                     QWidget *parent)
    : SettingsToggleRow(symbol, iconColors, title, subtitle, false, parent)
    , m_key(key)
    , m_defaultValue(defaultValue)
    , m_store(store)
    , m_poster(poster)
    , m_notificationsToPost(notificationsToPost)
    , m_changeAction(std::move(changeAction))
    , m_lastValue(storedValue())
{
    setOn(m_lastValue);
    if (m_store) {
        connect(m_store, &SettingsDefaultsStore::valueChanged, this, [this](const QString &changedKey) {
            if (changedKey == m_key)
                storedValueChanged();
        });
    }
    connect(this, &SettingsToggleRow::toggledByUser, this, [this](bool on) {
        if (m_store)
            m_store->setValue(m_key, on);
        // Also for a store that stays silent, or one that refused the write: the switch shows
        // what is stored.
        storedValueChanged();
    });
}

bool SettingsDefaultsToggleRow::storedValue() const
{
    if (!m_store)
        return m_defaultValue;
    const QVariant stored = m_store->value(m_key);
    return stored.isValid() ? stored.toBool() : m_defaultValue;
}

void SettingsDefaultsToggleRow::showEvent(QShowEvent *event)
{
    SettingsToggleRow::showEvent(event);
    m_lastValue = storedValue();
    setOn(m_lastValue);
}

void SettingsDefaultsToggleRow::storedValueChanged()
{
    if (!isVisible())
        return;
    const bool value = storedValue();
    setOn(value);
    if (value == m_lastValue)
        return;
    m_lastValue = value;
    if (m_changeAction)
        m_changeAction(value);
    SettingsNotificationPoster::postLater(m_poster, m_notificationsToPost);
}

#pragma once

#include "DefaultsValue.h"
#include "ToggleRow.h"

#include <QStringList>

#include <functional>

// A switch row whose Boolean lives in the user defaults under the caller's key. Every change of
// the stored value while the row is on screen, by the user or by anyone writing the key through
// the same store, calls the change action at once and then, on a later turn of the event loop,
// posts the caller's notifications in order. A row that is not on screen reacts to nothing and
// picks the stored value up silently when it shows again.
class DefaultsToggleRow : public ToggleRow
{
    Q_OBJECT

public:
    DefaultsToggleRow(const QString &symbol,
                      const QList<QColor> &iconColors,
                      const QString &title,
                      const std::optional<QString> &subtitle,
                      const QString &key,
                      bool defaultValue,
                      DefaultsStore *store,
                      NotificationPoster *poster,
                      const QStringList &notificationsToPost = {},
                      std::function<void(bool)> changeAction = {},
                      QWidget *parent = nullptr);

    [[nodiscard]] QString key() const { return m_value.key(); }
    // The stored value, or the default while the key is absent; reading writes nothing.
    [[nodiscard]] bool storedValue() const { return m_value.stored(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    DefaultsValue<bool> m_value;
};

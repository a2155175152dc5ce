/*
 * Ties a ToggleRow's switch to a Boolean stored under a key through a DefaultsValue. The
 * DefaultsValue sets the switch when the stored value changes, and user toggles are turned into
 * writes.
 */
#include "DefaultsToggleRow.h"

namespace {

bool toBool(const QVariant &value)
{
    return value.toBool();
}

} // namespace

// The base starts off; the watch call below then sets the switch from the stored value.
DefaultsToggleRow::DefaultsToggleRow(const QString &symbol,
                                     const QList<QColor> &iconColors,
                                     const QString &title,
                                     const std::optional<QString> &subtitle,
                                     const QString &key,
                                     bool defaultValue,
                                     DefaultsStore *store,
                                     NotificationPoster *poster,
                                     const QStringList &notificationsToPost,
                                     std::function<void(bool)> changeAction,
                                     QWidget *parent)
    : ToggleRow(symbol, iconColors, title, subtitle, false, parent)
    , m_value(key,
              defaultValue,
              toBool,
              store,
              poster,
              notificationsToPost,
              [action = std::move(changeAction)](const bool &on) {
                  // The wrapper is always callable, so DefaultsValue's own empty check never
                  // catches an empty caller action; that check has to happen here.
                  if (action)
                      action(on);
              })
{
    m_value.watch(this, [this](const bool &on) { setOn(on); });
    connect(this, &ToggleRow::toggledByUser, this, [this](bool on) {
        m_value.write(on);
        // Follows the write so that a silent or refusing store still resets the switch to what is
        // actually stored.
        m_value.storedValueChanged();
    });
}

void DefaultsToggleRow::showEvent(QShowEvent *event)
{
    ToggleRow::showEvent(event);
    m_value.resynchronize();
}

/*
 * A settings row whose switch mirrors one stored boolean. The stored value drives the switch
 * through watch, and a user toggle writes the new state back and signals the change. The value is
 * resynchronized each time the row is shown.
 */
#include "SettingsDefaultsToggleRow.h"

namespace {

bool toBool(const QVariant &value)
{
    return value.toBool();
}

} // namespace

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
    , m_value(key,
              defaultValue,
              toBool,
              store,
              poster,
              notificationsToPost,
              [action = std::move(changeAction)](const bool &on) {
                  // An empty change action is skipped here, so a row built without one still
                  // works.
                  if (action)
                      action(on);
              })
{
    // Stored changes go only to setOn and not back into storage, so they cannot loop.
    m_value.watch(this, [this](const bool &on) { setOn(on); });
    connect(this, &SettingsToggleRow::toggledByUser, this, [this](bool on) {
        // The new state is written before the change signal, so anything reacting to the signal
        // reads it.
        m_value.write(on);
        m_value.storedValueChanged();
    });
}

void SettingsDefaultsToggleRow::showEvent(QShowEvent *event)
{
    SettingsToggleRow::showEvent(event);
    m_value.resynchronize();
}

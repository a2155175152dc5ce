/*
 * Binds one named shortcut's settings entry to its recorder. Reads and writes go straight to the
 * shared settings, and the settings' process-wide change signal is filtered down to this entry's
 * name.
 */
#include "ViewModels/Settings/KeyboardShortcutRecorderModel.h"

#include "Platform/KeyboardShortcutSettings.h"

KeyboardShortcutRecorderModel::KeyboardShortcutRecorderModel(KeyboardShortcutSettings *settings,
                                                             KeyboardShortcutName name,
                                                             QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_name(std::move(name))
{
    if (!settings)
        return;
    connect(settings,
            &KeyboardShortcutSettings::shortcutChanged,
            this,
            [this](const QString &rawName) {
                // The name is read when the signal fires rather than captured, so a later setName
                // changes which entry passes this filter.
                if (rawName == m_name.rawName)
                    Q_EMIT shortcutChanged();
            });
}

std::optional<KeyboardShortcut> KeyboardShortcutRecorderModel::shortcut() const
{
    return m_settings ? m_settings->shortcut(m_name) : std::nullopt;
}

void KeyboardShortcutRecorderModel::setShortcut(const std::optional<KeyboardShortcut> &shortcut)
{
    if (m_settings)
        m_settings->setShortcut(m_name, shortcut);
}

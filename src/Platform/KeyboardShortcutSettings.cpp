/*
 * Maps each shortcut name to one user-defaults entry and back, storing a combination as its JSON
 * text or false once cleared. The constructor relays every write under the prefix as
 * shortcutChanged with the prefix cut off, so listeners call shortcut() again to read the new
 * value.
 */
#include "KeyboardShortcutSettings.h"

#include "Platform/UserDefaults.h"

const QString KeyboardShortcutSettings::keyPrefix = QStringLiteral("shortcuts.");

KeyboardShortcutSettings::KeyboardShortcutSettings(UserDefaults *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // For example, a write to "shortcuts.open" emits "open": mid() drops the ten characters of
    // "shortcuts.".
    connect(defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key.startsWith(keyPrefix))
            Q_EMIT shortcutChanged(key.mid(keyPrefix.size()));
    });
}

QString KeyboardShortcutSettings::key(const KeyboardShortcutName &name)
{
    return keyPrefix + name.rawName;
}

std::optional<KeyboardShortcut> KeyboardShortcutSettings::shortcut(
        const KeyboardShortcutName &name) const
{
    if (!m_defaults)
        return std::nullopt;
    const QString stored = m_defaults->stringValue(key(name));
    // A null string means nothing was stored; a cleared shortcut is recognised by the text
    // "false".
    if (stored.isNull() || stored == QLatin1String("false"))
        return std::nullopt;
    const auto shortcut = KeyboardShortcut::fromJsonText(stored);
    if (!shortcut)
        return std::nullopt;
    return *shortcut;
}

void KeyboardShortcutSettings::setShortcut(const KeyboardShortcutName &name,
                                           const std::optional<KeyboardShortcut> &shortcut)
{
    if (!m_defaults)
        return;
    m_defaults->setValue(key(name), shortcut ? QVariant(shortcut->toJsonText()) : QVariant(false));
}

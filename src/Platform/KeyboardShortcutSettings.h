#pragma once

#include "Models/KeyboardShortcut.h"
#include "Models/KeyboardShortcutName.h"

#include <QObject>
#include <QPointer>

#include <optional>

class UserDefaults;

// Where the recorded combinations live: one user-defaults entry per shortcut name, "shortcuts."
// followed by the raw name, holding the combination's JSON text, or false once the user cleared
// it. The recorder writes here and the listeners read here, so a new combination takes effect
// without a restart.
class KeyboardShortcutSettings : public QObject
{
    Q_OBJECT

public:
    static const QString keyPrefix;

    explicit KeyboardShortcutSettings(UserDefaults *defaults, QObject *parent = nullptr);

    static QString key(const KeyboardShortcutName &name);

    // None when nothing was recorded, the shortcut was cleared, or the entry is unreadable.
    std::optional<KeyboardShortcut> shortcut(const KeyboardShortcutName &name) const;
    // None stores false: the shortcut is off.
    void setShortcut(const KeyboardShortcutName &name,
                     const std::optional<KeyboardShortcut> &shortcut);

Q_SIGNALS:
    // The entry of this raw name was written, by anyone in the process.
    void shortcutChanged(const QString &rawName);

private:
    QPointer<UserDefaults> m_defaults;
};

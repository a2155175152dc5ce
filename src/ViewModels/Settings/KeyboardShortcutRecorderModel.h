#pragma once

#include "Models/KeyboardShortcut.h"
#include "Models/KeyboardShortcutName.h"

#include <QObject>
#include <QPointer>

#include <optional>

class KeyboardShortcutSettings;

// The recorded combination of one global shortcut, as its recorder shows and changes it. The
// listeners read the same entry, so a new combination takes effect without a restart. Without
// settings (or once they are gone) nothing is recorded and nothing is stored.
class KeyboardShortcutRecorderModel : public QObject
{
    Q_OBJECT

public:
    KeyboardShortcutRecorderModel(KeyboardShortcutSettings *settings,
                                  KeyboardShortcutName name,
                                  QObject *parent = nullptr);

    KeyboardShortcutName name() const { return m_name; }
    void setName(const KeyboardShortcutName &name) { m_name = name; }

    // None when nothing was recorded, the shortcut was cleared, or the entry is unreadable.
    std::optional<KeyboardShortcut> shortcut() const;
    // None turns the shortcut off.
    void setShortcut(const std::optional<KeyboardShortcut> &shortcut);

Q_SIGNALS:
    // This shortcut's entry was written, by anyone in the process.
    void shortcutChanged();

private:
    QPointer<KeyboardShortcutSettings> m_settings;
    KeyboardShortcutName m_name;
};

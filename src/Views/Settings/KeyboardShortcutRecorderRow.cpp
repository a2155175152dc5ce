/*
 * Builds a CardRow whose trailing control is a new KeyboardShortcutRecorder for the given name and
 * settings, and hands that recorder back by casting trailing().
 */
#include "KeyboardShortcutRecorderRow.h"

#include "Views/Settings/KeyboardShortcutRecorder.h"

KeyboardShortcutRecorderRow::KeyboardShortcutRecorderRow(const QString &symbol,
                                                         const QList<QColor> &iconColors,
                                                         const QString &title,
                                                         const QString &subtitle,
                                                         const KeyboardShortcutName &name,
                                                         KeyboardShortcutSettings *settings,
                                                         QWidget *parent)
    : CardRow(symbol,
              iconColors,
              title,
              subtitle,
              new KeyboardShortcutRecorder(settings, name),
              parent)
{ }

KeyboardShortcutRecorder *KeyboardShortcutRecorderRow::recorder() const
{
    // The static cast holds only while trailing() is still the recorder passed in above.
    return static_cast<KeyboardShortcutRecorder *>(trailing());
}

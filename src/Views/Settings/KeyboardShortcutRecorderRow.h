/*
 * The name and settings types are only forward-declared, since this header passes them by
 * reference or pointer. recorder() gives callers the control that the constructor creates.
 */
#pragma once

#include "WidgetKit/CardRow.h"

struct KeyboardShortcutName;
class KeyboardShortcutRecorder;
class KeyboardShortcutSettings;

// A settings row whose control records one global shortcut.
class KeyboardShortcutRecorderRow : public CardRow
{
    Q_OBJECT

public:
    KeyboardShortcutRecorderRow(const QString &symbol,
                                const QList<QColor> &iconColors,
                                const QString &title,
                                const QString &subtitle,
                                const KeyboardShortcutName &name,
                                KeyboardShortcutSettings *settings,
                                QWidget *parent = nullptr);

    [[nodiscard]] KeyboardShortcutRecorder *recorder() const;
};

#pragma once

#include "Models/KeyboardShortcut.h"
#include "Models/KeyboardShortcutName.h"

#include <QWidget>

#include <optional>

class KeyboardShortcutRecorderModel;
class KeyboardShortcutSettings;
class QPushButton;
class QToolButton;

// Records the combination of one global shortcut. Clicking the field (or Space once Tab has
// reached it) starts recording; the next combination with Control, Option or Command (or a
// function key alone) is stored under the shortcut's name, Escape, Tab or leaving the field gives
// up, and the clear button turns the shortcut off. The stored form is the one the global listener
// grabs, so a new combination takes effect without a restart.
//
// This is our own control rather than a text field: there is no field editor whose end of
// editing could be reported twice, so no delegate has to stand between it and its notifications.
class KeyboardShortcutRecorder : public QWidget
{
    Q_OBJECT

public:
    KeyboardShortcutRecorder(KeyboardShortcutSettings *settings,
                             KeyboardShortcutName name,
                             QWidget *parent = nullptr);

    [[nodiscard]] KeyboardShortcutName name() const;
    void setName(const KeyboardShortcutName &name);
    [[nodiscard]] bool isRecording() const { return m_recording; }
    // What the field shows for a combination: the desktop's own spelling ("Ctrl+Shift+R").
    [[nodiscard]] static QString displayText(const std::optional<KeyboardShortcut> &shortcut);

    // Parts, by object name: "shortcutField" and "shortcutClear" (hidden while nothing is set).
    [[nodiscard]] QPushButton *field() const { return m_field; }
    [[nodiscard]] QToolButton *clearButton() const { return m_clear; }

    static const QString placeholder; // "Record Shortcut"
    static const QString recordingPrompt; // "Type Shortcut"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startRecording();
    void stopRecording();
    void record(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void showStoredShortcut();

    KeyboardShortcutRecorderModel *m_model;
    QPushButton *m_field;
    QToolButton *m_clear;
    bool m_recording = false;
};

/*
 * Drives a button-based shortcut recorder. A click toggles recording. While recording, an event
 * filter on the button handles focus loss and key events, turns an accepted combination into a
 * KeyboardShortcut through KeyboardShortcutKeys, and stores it in the model. The button shows
 * either the stored shortcut or the prompt. Model changes refresh the button only when it is not
 * recording, so the prompt stays up until recording ends.
 */
#include "KeyboardShortcutRecorder.h"

#include "Models/KeyboardShortcutKeys.h"
#include "ViewModels/Settings/KeyboardShortcutRecorderModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>

namespace {

bool isFunctionKey(int key)
{
    // This relies on F1 through F35 being consecutive values in Qt's key enum.
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

// These are keys that arrive on their own while a combination is being held down; the filter
// swallows them and keeps waiting. Caps Lock is included.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

const QString KeyboardShortcutRecorder::placeholder = QStringLiteral("Record Shortcut");
const QString KeyboardShortcutRecorder::recordingPrompt = QStringLiteral("Type Shortcut");

KeyboardShortcutRecorder::KeyboardShortcutRecorder(KeyboardShortcutSettings *settings,
                                                   KeyboardShortcutName name,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_model(new KeyboardShortcutRecorderModel(settings, std::move(name), this))
    , m_field(new QPushButton(this))
    , m_clear(new QToolButton(this))
{
    setObjectName(QStringLiteral("shortcutRecorder-") + m_model->name().rawName);
    m_field->setObjectName(QStringLiteral("shortcutField"));
    m_field->setMinimumWidth(130);
    // Tab reaches it like any button; Space or Return starts the recording.
    m_field->setFocusPolicy(Qt::StrongFocus);
    // The filter is installed once here, but it acts only while m_recording is set.
    m_field->installEventFilter(this);
    m_clear->setObjectName(QStringLiteral("shortcutClear"));
    m_clear->setText(QStringLiteral("×"));
    m_clear->setToolTip(QStringLiteral("Clear the shortcut"));
    m_clear->setAutoRaise(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_field);
    layout->addWidget(m_clear);

    // While recording, Space and Return without a modifier are swallowed by the filter, so a click
    // here normally comes from the mouse.
    connect(m_field, &QPushButton::clicked, this, [this] {
        if (m_recording)
            stopRecording();
        else
            startRecording();
    });
    // stopRecording runs first so that the shortcutChanged handler, no longer blocked by
    // recording, shows the cleared field and hides this button.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        stopRecording();
        m_model->setShortcut(std::nullopt);
    });
    connect(m_model, &KeyboardShortcutRecorderModel::shortcutChanged, this, [this] {
        if (!m_recording)
            showStoredShortcut();
    });
    showStoredShortcut();
}

KeyboardShortcutName KeyboardShortcutRecorder::name() const
{
    return m_model->name();
}

void KeyboardShortcutRecorder::setName(const KeyboardShortcutName &name)
{
    // Setting the same name does nothing. A new name cancels any recording, and stopRecording
    // shows the shortcut stored under the new name.
    if (name == m_model->name())
        return;
    m_model->setName(name);
    stopRecording();
}

QString KeyboardShortcutRecorder::displayText(const std::optional<KeyboardShortcut> &shortcut)
{
    // The placeholder appears both when nothing is stored and when the stored key code has no Qt
    // key, so an unknown key reads as unset.
    if (!shortcut)
        return placeholder;
    const std::optional<Qt::Key> key = KeyboardShortcutKeys::qtKey(shortcut->carbonKeyCode);
    if (!key)
        return placeholder;
    const QKeyCombination combination(KeyboardShortcutKeys::qtModifiers(shortcut->carbonModifiers),
                                      *key);
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

bool KeyboardShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    // Outside recording, or for other watched objects, every event passes through unchanged.
    if (watched != m_field || !m_recording)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        stopRecording();
        // Returning false lets the focus change still go through after recording is cancelled.
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    // Swallow the shortcut override so no menu shortcut fires while a combination is typed.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    const int key = keyEvent->key();
    // Only Shift, Control, Alt and Meta count; keypad and group-switch flags are masked away so
    // they cannot change the match.
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers()
            & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Only a bare Escape cancels. Ctrl+Escape, for example, falls through and is recorded.
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        stopRecording();
        return true;
    }
    // Tab alone is no shortcut to record: it moves on, so the keyboard is never held here.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab)
        && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        stopRecording();
        return false;
    }
    // A lone modifier press is swallowed while the rest of the combination is still being typed.
    if (isModifierKey(key) || key == Qt::Key_unknown)
        return true;
    // A global grab of a plain key would take that key from every application.
    const bool hasCommandModifier
            = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A plain key, or Shift plus a key such as Shift+A, is swallowed and not recorded, so
    // recording goes on. F5 alone, by contrast, is recorded.
    if (hasCommandModifier || isFunctionKey(key))
        record(Qt::Key(key), modifiers);
    return true;
}

void KeyboardShortcutRecorder::startRecording()
{
    m_recording = true;
    m_field->setText(recordingPrompt);
    // Focus moves to the field so the filter receives keys even when recording was started by a
    // mouse click.
    m_field->setFocus(Qt::MouseFocusReason);
}

void KeyboardShortcutRecorder::stopRecording()
{
    m_recording = false;
    showStoredShortcut();
}

void KeyboardShortcutRecorder::record(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const std::optional<KeyboardShortcut> shortcut = KeyboardShortcutKeys::shortcut(key, modifiers);
    if (!shortcut)
        return; // a key the listener could not grab: keep waiting for another
    // Recording is cleared before the model is updated, so the shortcutChanged handler is free to
    // refresh the display. The explicit refresh below still shows the result if that handler did
    // not run.
    m_recording = false;
    m_model->setShortcut(shortcut);
    showStoredShortcut();
}

void KeyboardShortcutRecorder::showStoredShortcut()
{
    const std::optional<KeyboardShortcut> stored = m_model->shortcut();
    m_field->setText(displayText(stored));
    // The clear button is shown only when a shortcut is stored.
    m_clear->setVisible(stored.has_value());
}

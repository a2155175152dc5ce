#pragma once

#include "App/KeyboardShortcutListening.h"
#include "Models/KeyboardShortcut.h"

#include <QAbstractNativeEventFilter>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class KeyboardShortcutSettings;
class UserDefaults;
struct xcb_connection_t;
struct _XCBKeySymbols; // xcb_key_symbols_t

// Global shortcuts on an X11 desktop: each recorded combination is grabbed on the root window,
// so its key presses reach us whichever application is in front, our own windows included, and
// each release of a pressed combination becomes one key-up in every sequence handed out for its
// name. While a shortcut recorder of ours takes a new combination, no shortcut acts. The recorded
// combinations are read from the settings, and a new or cleared one is grabbed or released at
// once. A combination another program already holds cannot be grabbed: that is written to the
// system log once and the shortcut stays recorded, it just does nothing.
class X11KeyboardShortcutListener final :
    public QObject,
    public KeyboardShortcutListening,
    public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Null unless the application runs on an X server.
    static std::shared_ptr<X11KeyboardShortcutListener> create(UserDefaults *defaults);
    ~X11KeyboardShortcutListener() override;

    std::shared_ptr<KeyUpEventSequence> keyUpEvents(const KeyboardShortcutName &name) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // The name's combination is held by another program; emitted with the system log line.
    void grabFailed(const QString &rawName);

private:
    struct Binding
    {
        KeyboardShortcutName name;
        std::vector<std::weak_ptr<KeyUpEventSequence>> sequences;
        std::optional<KeyboardShortcut> grabbedShortcut;
        std::vector<quint8> keyCodes;
        quint16 modifiers = 0;
        bool isPressed = false;
        std::optional<KeyboardShortcut> reportedFailure;
    };

    X11KeyboardShortcutListener(xcb_connection_t *connection, UserDefaults *defaults);

    void regrab(const QString &rawName);
    void grab(Binding &binding, const KeyboardShortcut &shortcut);
    void ungrab(Binding &binding);
    std::array<quint16, 4> lockCombinations() const;
    Binding *bindingForKey(quint8 keyCode, quint16 state);
    void deliverKeyUp(Binding &binding);
    // A shortcut recorder of ours has the focus and takes keys.
    static bool isRecordingAShortcut();

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    _XCBKeySymbols *m_keySymbols = nullptr;
    quint16 m_numLockMask = 0;
    KeyboardShortcutSettings *m_settings = nullptr;
    QMap<QString, Binding> m_bindings;
};

/*
 * Turns each named global shortcut's recorded combination into key grabs on the X server's root
 * window, and turns each release of a grabbed combination into one push on every key-up sequence
 * handed out for that name. keyUpEvents makes one binding per raw name and calls regrab, which the
 * settings' shortcutChanged signal also reaches; regrab compares the stored combination with the
 * grabbed one, ungrabs, then grabs anew. grab turns the combination into key codes and an X
 * modifier mask, and grabs each code once for each lock combination. nativeEventFilter sees every
 * xcb event Qt reads: a matching press marks its binding pressed, and the next release of one of
 * its key codes delivers. The destructor releases every grab.
 */
#include "X11KeyboardShortcutListener.h"

#include "App/KeyUpEventSequence.h"
#include "Models/KeyboardShortcutKeys.h"
#include "Platform/KeyboardShortcutSettings.h"
#include "Platform/SystemLog.h"
#include "Views/Settings/KeyboardShortcutRecorder.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cstdlib>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Only these bits of an event's state are compared with a binding's mask, so Lock, Mod2 and the
// remaining modifier bits never keep a press from matching.
constexpr quint16 relevantModifiers
        = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Goes through the Qt flags of the stored carbon bits, with Alt as Mod1 and Meta as Mod4; for
// example, Control plus Alt gives CONTROL | MOD_1.
quint16 x11Modifiers(int carbonModifiers)
{
    const Qt::KeyboardModifiers modifiers = KeyboardShortcutKeys::qtModifiers(carbonModifiers);
    quint16 mask = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers.testFlag(Qt::ControlModifier))
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers.testFlag(Qt::AltModifier))
        mask |= XCB_MOD_MASK_1;
    if (modifiers.testFlag(Qt::MetaModifier))
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Any other key gives nullopt, which grab logs as a key this keyboard lacks; for example,
// Qt::Key_C becomes XK_a + 2, a lower-case c.
std::optional<xcb_keysym_t> keySymbol(Qt::Key key)
{
    // Printable keys share their Latin-1 code with the key symbol; letters are grabbed by their
    // unshifted symbol, the one the keyboard map lists first.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<xcb_keysym_t>(key - Qt::Key_A + XK_a);
    // Letters also fall in this range but were taken above; the other printable Qt keys equal
    // their Latin-1 code.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return static_cast<xcb_keysym_t>(key);
    // Both ranges run consecutively, so F5 becomes XK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return static_cast<xcb_keysym_t>(key - Qt::Key_F1 + XK_F1);
    switch (key) {
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_PageUp:
        return XK_Page_Up;
    case Qt::Key_PageDown:
        return XK_Page_Down;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    default:
        return std::nullopt;
    }
}

// The modifier bit the keyboard map gives Num Lock; Mod2 on nearly every desktop.
quint16 findNumLockMask(xcb_connection_t *connection, xcb_key_symbols_t *symbols)
{
    // Stays Mod2 when no key code gives Num Lock or the modifier mapping request fails.
    quint16 mask = XCB_MOD_MASK_2;
    // The list ends at XCB_NO_SYMBOL and is freed below.
    xcb_keycode_t *numLockCodes = xcb_key_symbols_get_keycode(symbols, XK_Num_Lock);
    if (!numLockCodes)
        return mask;
    auto *reply = xcb_get_modifier_mapping_reply(
            connection, xcb_get_modifier_mapping(connection), nullptr);
    if (reply) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        // The reply has eight rows (Shift, Lock, Control, Mod1 to Mod5) of this many slots each,
        // zero marking an empty slot; a Num Lock code in row 4 gives 1 << 4, Mod2, and a later row
        // overrides an earlier one.
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int index = 0; index < perModifier; ++index) {
                const xcb_keycode_t code = codes[modifier * perModifier + index];
                for (const xcb_keycode_t *numLock = numLockCodes; *numLock != XCB_NO_SYMBOL;
                     ++numLock) {
                    if (code != 0 && code == *numLock)
                        mask = static_cast<quint16>(1 << modifier);
                }
            }
        }
        std::free(reply);
    }
    std::free(numLockCodes);
    return mask;
}

} // namespace

// Null without a Qt GUI application, outside X11 or without a connection; the private constructor
// rules out make_shared.
std::shared_ptr<X11KeyboardShortcutListener> X11KeyboardShortcutListener::create(
        UserDefaults *defaults)
{
    auto *application
            = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!application || !application->connection())
        return nullptr;
    std::shared_ptr<X11KeyboardShortcutListener> listener(
            new X11KeyboardShortcutListener(application->connection(), defaults));
    return listener;
}

X11KeyboardShortcutListener::X11KeyboardShortcutListener(xcb_connection_t *connection,
                                                         UserDefaults *defaults)
    : m_connection(connection)
    , m_keySymbols(xcb_key_symbols_alloc(connection))
    , m_settings(new KeyboardShortcutSettings(defaults, this))
{
    // The first screen's root window, where every grab is made.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Read once; lockCombinations builds on it.
    m_numLockMask = findNumLockMask(connection, m_keySymbols);
    connect(m_settings,
            &KeyboardShortcutSettings::shortcutChanged,
            this,
            &X11KeyboardShortcutListener::regrab);
    // From here every event Qt's connection reads passes nativeEventFilter.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The filter goes first so no event reaches bindings being released; the instance check covers an
// application object already gone.
X11KeyboardShortcutListener::~X11KeyboardShortcutListener()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (Binding &binding : m_bindings)
        ungrab(binding);
    // The ungrab requests are unchecked and would otherwise stay in the output buffer.
    xcb_flush(m_connection);
    xcb_key_symbols_free(m_keySymbols);
}

// Every call makes a new sequence, held by the binding only weakly, so it lives as long as the
// caller keeps it; a repeated name reuses its binding, and regrab then does nothing unless the
// combination changed.
std::shared_ptr<KeyUpEventSequence> X11KeyboardShortcutListener::keyUpEvents(
        const KeyboardShortcutName &name)
{
    auto sequence = std::make_shared<KeyUpEventSequence>();
    auto found = m_bindings.find(name.rawName);
    if (found == m_bindings.end())
        found = m_bindings.insert(name.rawName, Binding{name, {}, {}, {}, 0, false, {}});
    found->sequences.push_back(sequence);
    regrab(name.rawName);
    return sequence;
}

void X11KeyboardShortcutListener::regrab(const QString &rawName)
{
    const auto found = m_bindings.find(rawName);
    if (found == m_bindings.end())
        return;
    Binding &binding = *found;
    const std::optional<KeyboardShortcut> shortcut = m_settings->shortcut(binding.name);
    // Unchanged, or both empty, means no requests; a cleared combination only ungrabs.
    if (shortcut == binding.grabbedShortcut)
        return;
    ungrab(binding);
    if (shortcut)
        grab(binding, *shortcut);
    xcb_flush(m_connection);
}

void X11KeyboardShortcutListener::grab(Binding &binding, const KeyboardShortcut &shortcut)
{
    const auto key = KeyboardShortcutKeys::qtKey(shortcut.carbonKeyCode);
    const auto symbol = key ? keySymbol(*key) : std::nullopt;
    // Every key code that yields the symbol is grabbed, so the shortcut works from each.
    xcb_keycode_t *codes = symbol ? xcb_key_symbols_get_keycode(m_keySymbols, *symbol) : nullptr;
    if (!codes) {
        SystemLog::write(QStringLiteral("The global shortcut \"%1\" uses a key this keyboard does "
                                        "not have.")
                                 .arg(binding.name.rawName));
        return;
    }
    std::vector<quint8> keyCodes;
    for (const xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code)
        keyCodes.push_back(*code);
    std::free(codes);

    const quint16 modifiers = x11Modifiers(shortcut.carbonModifiers);
    bool heldElsewhere = false;
    for (const quint8 code : keyCodes) {
        for (const quint16 lock : lockCombinations()) {
            // Owner events set: a press meant for one of our windows goes to that window, as the
            // filter's comment explains; each checked request waits for the server, so two codes
            // cost eight round trips.
            const xcb_void_cookie_t cookie
                    = xcb_grab_key_checked(m_connection,
                                           1,
                                           m_root,
                                           static_cast<quint16>(modifiers | lock),
                                           code,
                                           XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
            // An error reply means the server refused this combination.
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
                heldElsewhere = true;
                std::free(error);
            }
        }
    }
    // Recorded before the check, so the ungrab below also releases the combinations that were
    // granted.
    binding.keyCodes = keyCodes;
    binding.modifiers = modifiers;
    binding.grabbedShortcut = shortcut;
    if (!heldElsewhere) {
        binding.reportedFailure.reset();
        return;
    }
    // ungrab clears grabbedShortcut, hence it is set again right after.
    ungrab(binding);
    // The shortcut stays recorded as chosen; remembering it as grabbed keeps a later write of
    // the same value from trying, and reporting, again.
    binding.grabbedShortcut = shortcut;
    // Logged and signalled once per failing combination; a successful grab clears this, so a later
    // refusal is reported again.
    if (binding.reportedFailure == shortcut)
        return;
    binding.reportedFailure = shortcut;
    const QString line = QStringLiteral("The global shortcut \"%1\" is already taken by another "
                                        "application; it does nothing until another combination "
                                        "is recorded.")
                                 .arg(binding.name.rawName);
    SystemLog::write(line);
    Q_EMIT grabFailed(binding.name.rawName);
}

// Requests go unflushed; callers flush. Clearing isPressed keeps a release after a change of
// combination from delivering.
void X11KeyboardShortcutListener::ungrab(Binding &binding)
{
    for (const quint8 code : binding.keyCodes) {
        for (const quint16 lock : lockCombinations())
            xcb_ungrab_key(
                    m_connection, code, m_root, static_cast<quint16>(binding.modifiers | lock));
    }
    binding.keyCodes.clear();
    binding.grabbedShortcut.reset();
    binding.isPressed = false;
}

// With Num Lock on Mod2 (0x10) this gives {0, 0x2, 0x10, 0x12}.
std::array<quint16, 4> X11KeyboardShortcutListener::lockCombinations() const
{
    // A lit Num Lock or Caps Lock adds its bit to every key event: each combination of the two is
    // grabbed, or the shortcut would stop working whenever one of them is on.
    return {0,
            XCB_MOD_MASK_LOCK,
            m_numLockMask,
            static_cast<quint16>(XCB_MOD_MASK_LOCK | m_numLockMask)};
}

// Modifiers must match exactly, so Ctrl+Shift+C does not trigger Ctrl+C; among several matches the
// first in raw-name order wins.
X11KeyboardShortcutListener::Binding *X11KeyboardShortcutListener::bindingForKey(quint8 keyCode,
                                                                                 quint16 state)
{
    for (Binding &binding : m_bindings) {
        if (binding.keyCodes.empty())
            continue;
        const bool codeMatches
                = std::find(binding.keyCodes.begin(), binding.keyCodes.end(), keyCode)
                != binding.keyCodes.end();
        if (codeMatches && (state & relevantModifiers) == binding.modifiers)
            return &binding;
    }
    return nullptr;
}

bool X11KeyboardShortcutListener::nativeEventFilter(const QByteArray &eventType,
                                                    void *message,
                                                    qintptr *)
{
    // Events from another platform plugin pass untouched.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // Clearing the high bit treats events sent by another client like the server's own.
    const quint8 type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *keyEvent = static_cast<const xcb_key_press_event_t *>(message);
    // The grab keeps our own events ours: while a window of ours has the focus, the server
    // reports the release to that window instead of the root. Either way it is the grabbed
    // combination and counts once. While a recorder of ours takes a new combination, no
    // shortcut acts.
    if (isRecordingAShortcut())
        return false;
    if (type == XCB_KEY_PRESS) {
        Binding *binding = bindingForKey(keyEvent->detail, keyEvent->state);
        if (!binding)
            return false;
        // Returning true keeps Qt from also handling the press.
        binding->isPressed = true;
        return true;
    }
    // The release counts whatever modifiers are still down: the user may let go of them first.
    for (Binding &binding : m_bindings) {
        if (!binding.isPressed
            || std::find(binding.keyCodes.begin(), binding.keyCodes.end(), keyEvent->detail)
                    == binding.keyCodes.end())
            continue;
        binding.isPressed = false;
        deliverKeyUp(binding);
        return true;
    }
    return false;
}

// The nearest recorder among the focus widget and its parents decides; focus inside a recorder
// that is not recording leaves shortcuts acting.
bool X11KeyboardShortcutListener::isRecordingAShortcut()
{
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (const auto *recorder = qobject_cast<KeyboardShortcutRecorder *>(widget))
            return recorder->isRecording();
    }
    return false;
}

void X11KeyboardShortcutListener::deliverKeyUp(Binding &binding)
{
    // Dropped sequences are pruned first so the list does not grow; lock() still guards the rest.
    std::erase_if(binding.sequences, [](const std::weak_ptr<KeyUpEventSequence> &sequence) {
        return sequence.expired();
    });
    for (const auto &weakSequence : binding.sequences) {
        if (const auto sequence = weakSequence.lock())
            sequence->push();
    }
}

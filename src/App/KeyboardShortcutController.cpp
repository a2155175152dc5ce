/*
 * Runs one coroutine per global shortcut. Each awaits its key-up sequence and calls that
 * shortcut's action for every key-up. start() creates both listeners once. stop(), also run by the
 * destructor, marks each shared state cancelled and cancels its sequence, so a pending wait
 * returns false.
 */
#include "KeyboardShortcutController.h"

#include "App/InertKeyboardShortcutListener.h"
#include "App/KeyUpEventSequence.h"
#include "App/KeyboardShortcutListening.h"

KeyboardShortcutController::KeyboardShortcutController(
        std::shared_ptr<KeyboardShortcutListening> listener,
        std::function<void()> toggleRunAction,
        std::function<void()> showConfigurationAction,
        QObject *parent)
    : QObject(parent)
    , m_listener(std::move(listener))
    , m_toggleRunAction(std::move(toggleRunAction))
    , m_showConfigurationAction(std::move(showConfigurationAction))
{
    if (!m_listener)
        m_listener = std::make_shared<InertKeyboardShortcutListener>();
}

KeyboardShortcutController::~KeyboardShortcutController()
{
    stop();
}

void KeyboardShortcutController::start()
{
    // A non-empty task list means the listeners are already running; stop() empties it, so start()
    // can run again afterwards.
    if (!m_listenerTasks.empty())
        return;
    m_listenerTasks.push_back(startListening(KeyboardShortcutName::toggleRun(), m_toggleRunAction));
    m_listenerTasks.push_back(
            startListening(KeyboardShortcutName::showConfiguration(), m_showConfigurationAction));
}

void KeyboardShortcutController::stop()
{
    // Each pending wait ends at once and the loop returns without calling its action; the
    // coroutine frees itself when it has.
    for (ListenerTask &listener : m_listenerTasks) {
        // The loop checks this after each next(), so a key-up already taken when stop() runs is
        // dropped without calling the action.
        listener.state->cancelled = true;
        if (listener.state->sequence)
            listener.state->sequence->cancel();
    }
    m_listenerTasks.clear();
}

KeyboardShortcutController::ListenerTask KeyboardShortcutController::startListening(
        const KeyboardShortcutName &name, std::function<void()> action)
{
    auto state = std::make_shared<ListenerState>();
    state->sequence = m_listener->keyUpEvents(name);
    // The state is held both by the task record and by the coroutine, so it outlives the clearing
    // of m_listenerTasks.
    return ListenerTask{state, listen(state->sequence, std::move(action), state)};
}

QCoro::Task<> KeyboardShortcutController::listen(std::shared_ptr<KeyUpEventSequence> sequence,
                                                 std::function<void()> action,
                                                 std::shared_ptr<ListenerState> state)
{
    while (true) {
        const bool keyUp = co_await sequence->next();
        if (!keyUp || state->cancelled)
            co_return;
        if (action)
            action();
    }
}

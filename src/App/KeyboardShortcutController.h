#pragma once

#include "Models/KeyboardShortcutName.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

class KeyUpEventSequence;
class KeyboardShortcutListening;

// Turns the key-ups of the two global shortcuts into the coordinator's actions, on the main
// thread, one at a time per shortcut and in the order they were released. A key-up that arrives
// after stop() never reaches an action, also when it was already waiting.
class KeyboardShortcutController : public QObject
{
    Q_OBJECT

public:
    // Without a listener, the inert one: this desktop cannot grab global keys.
    KeyboardShortcutController(std::shared_ptr<KeyboardShortcutListening> listener,
                               std::function<void()> toggleRunAction,
                               std::function<void()> showConfigurationAction,
                               QObject *parent = nullptr);
    ~KeyboardShortcutController() override;

    // A second start keeps the running listeners.
    void start();
    void stop();

    int listenerTaskCount() const { return static_cast<int>(m_listenerTasks.size()); }

private:
    struct ListenerState
    {
        bool cancelled = false;
        std::shared_ptr<KeyUpEventSequence> sequence;
    };
    struct ListenerTask
    {
        std::shared_ptr<ListenerState> state;
        QCoro::Task<> task;
    };

    // Returns when the sequence ends or the listening was cancelled.
    static QCoro::Task<> listen(std::shared_ptr<KeyUpEventSequence> sequence,
                                std::function<void()> action,
                                std::shared_ptr<ListenerState> state);
    ListenerTask startListening(const KeyboardShortcutName &name, std::function<void()> action);

    std::shared_ptr<KeyboardShortcutListening> m_listener;
    std::function<void()> m_toggleRunAction;
    std::function<void()> m_showConfigurationAction;
    std::vector<ListenerTask> m_listenerTasks;
};

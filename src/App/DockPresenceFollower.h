#pragma once

#include "Platform/ApplicationPresenceController.h"

#include <QObject>

#include <optional>

class QuillstemPreferences;

// Keeps the application's Dock presence as the preference "showsDockIcon" says, from start()
// on: the current value at once, then every change, consecutive equal values once. When the
// desktop refuses a change, the preference follows what the application really shows and the
// refusal is written to the system log. Main thread only.
class DockPresenceFollower final : public QObject
{
    Q_OBJECT

public:
    // The preferences outlive the follower.
    DockPresenceFollower(QuillstemPreferences *preferences,
                         ApplicationPresenceController controller,
                         QObject *parent = nullptr);

    // Subscribes and applies the current value; once only.
    void start();
    void apply(bool showsDockIcon);

private:
    void deliver(bool showsDockIcon);

    QuillstemPreferences *m_preferences;
    ApplicationPresenceController m_controller;
    bool m_isStarted = false;
    std::optional<bool> m_delivered;
};

#pragma once

#include "WidgetKit/TopLevelStack.h"

#include <QPoint>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// What the desktop's server says the user did, with its time, read into the keyboard router's
// terms: where a press landed as far as can be known, which window a task bar asked for, which
// workspace is the current one. The X side reports the server's events here and nothing more; the
// keyboard rule decides. A model desktop in the tests reports its events the same way.
//
// A press carries no place: the desktop side tells where the pointer was as it was made (the
// server keeps the pointer's way), and the top-level windows are placed as they were stacked then,
// however late the press is told here. Where that is not known (the pointer's way no longer reaches
// back to the press), or another pointer than the one this application follows made it, the press
// is the user's act elsewhere, never on a window of ours.
class DesktopFacts
{
public:
    using Id = TopLevelStack::Id;
    // The server's milliseconds.
    using Time = quint32;
    using Clock = std::chrono::steady_clock;

    // What lies at a point of a top-level window, as the desktop side resolves it.
    struct Landing
    {
        enum class Kind {
            // Another program's window: a terminal, an editor.
            foreign,
            // Another program's panel, a dock (a task bar, the status item's panel away from the
            // icon): a request for a window that comes at a press there is the user's choice.
            panel,
            // Something of ours the router does not route: a menu, the status item's icon.
            ours,
            // The frame the window manager put around a routed window of ours (its title bar).
            frame,
            // A routed window of ours itself, which the server delivers the press to.
            client,
        };
        Kind kind = Kind::foreign;
        QWidget *window = nullptr;
    };
    using Lookup = std::function<Landing(Id topLevel, QPoint point)>;

    explicit DesktopFacts(Lookup lookup);

    TopLevelStack &stack() { return m_stack; }
    // Time as the task bar's choice is bounded; the steady clock unless a test moves it.
    void setClock(std::function<Clock::time_point()> clock);

    // A mouse button pressed anywhere (`button` as the user mapped the buttons), by the pointer
    // this application follows or another, with the windows stacked as they are now, and made
    // at `madeAt` (now, where not said): told late, it is no newer than what came after it.
    // Placed by pressRead() next.
    void pressed(Time time,
                 int button,
                 bool usersPointer,
                 std::optional<Clock::time_point> madeAt = std::nullopt);
    // Where the pointer was as the press was made; none where that is not known.
    void pressRead(std::optional<QPoint> pointerAtThePress);
    // Another client (a task bar, a pager) asked the window manager for that window, at the time
    // it gives (0: none): `ours` when it is a routed window of ours.
    void activationAsked(QWidget *ours, Time time = 0);
    // The current workspace, as the root names it now; the first is where we start.
    void workspaceIs(std::optional<quint32> workspace);

private:
    struct Press
    {
        Time time = 0;
        int button = 0;
        bool usersPointer = true;
        Clock::time_point madeAt;
        QList<TopLevelStack::TopLevel> stacked;
    };
    void elsewhere(const Press &press);

    Lookup m_lookup;
    TopLevelStack m_stack;
    std::function<Clock::time_point()> m_clock;
    std::optional<Press> m_press;
    // The user's first-button press on a panel: a task bar's request that follows at once is
    // their choice there.
    struct Pressed
    {
        Time time = 0;
        Clock::time_point at;
    };
    std::optional<Pressed> m_pressedOnAPanel;
    std::optional<std::optional<quint32>> m_workspace;
};

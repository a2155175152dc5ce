#include "DesktopFacts.h"

#include "WidgetKit/KeyboardRouter.h"

#include <utility>

DesktopFacts::DesktopFacts(Lookup lookup)
    : m_lookup(std::move(lookup))
    , m_clock([] { return Clock::now(); })
{ }

void DesktopFacts::setClock(std::function<Clock::time_point()> clock)
{
    m_clock = clock ? std::move(clock) : [] {
        return Clock::now();
    };
}

void DesktopFacts::pressed(Time time,
                           int button,
                           bool usersPointer,
                           std::optional<Clock::time_point> madeAt)
{
    // One that was never read is placed nowhere of ours.
    if (m_press)
        elsewhere(*std::exchange(m_press, std::nullopt));
    m_pressedOnAPanel.reset();
    m_press = Press{time, button, usersPointer, madeAt.value_or(m_clock()), m_stack.windows()};
}

void DesktopFacts::pressRead(std::optional<QPoint> pointer)
{
    if (!m_press)
        return;
    const Press press = *std::exchange(m_press, std::nullopt);
    if (!pointer || !press.usersPointer) {
        elsewhere(press);
        return;
    }
    TopLevelStack then;
    then.reset(press.stacked);
    const std::optional<Id> topLevel = then.at(*pointer);
    const Landing landing = topLevel ? m_lookup(*topLevel, *pointer) : Landing{};
    KeyboardRouter *router = KeyboardRouter::instance();
    const bool firstButton = press.button == 1;
    switch (landing.kind) {
    case Landing::Kind::foreign:
        elsewhere(press);
        return;
    case Landing::Kind::panel:
        elsewhere(press);
        if (firstButton)
            m_pressedOnAPanel = Pressed{press.time, press.madeAt};
        return;
    case Landing::Kind::ours:
        // Qt hears of it, as of a click on the status item.
        return;
    case Landing::Kind::frame:
        router->userPressedOnFrame(landing.window, firstButton, press.madeAt);
        return;
    case Landing::Kind::client:
        if (firstButton)
            router->userPressedInWindow(landing.window, press.time, press.madeAt);
        return;
    }
}

void DesktopFacts::elsewhere(const Press &press)
{
    if (press.button != 1)
        return;
    KeyboardRouter::instance()->userPressedElsewhere(press.time, press.madeAt);
}

void DesktopFacts::activationAsked(QWidget *ours, Time time)
{
    // Only a request that comes at the user's own press on a panel is a task bar's answer to it:
    // by its time where the task bar gives one, else as it comes. One that comes on its own, or
    // after a click elsewhere, is another program's (a script's, a pager's) wish.
    const std::optional<Pressed> pressed = std::exchange(m_pressedOnAPanel, {});
    if (!ours || !pressed)
        return;
    const auto sinceThePress = time != 0
            ? std::chrono::milliseconds(qint32(time - pressed->time))
            : std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - pressed->at);
    KeyboardRouter::instance()->chosenInTaskBar(ours, sinceThePress, pressed->at);
}

void DesktopFacts::workspaceIs(std::optional<quint32> workspace)
{
    // Another client writing the same value again moves nobody anywhere.
    const bool first = !m_workspace;
    if (!first && *m_workspace == workspace)
        return;
    m_workspace = workspace;
    if (!first)
        KeyboardRouter::instance()->workspaceChanged();
}

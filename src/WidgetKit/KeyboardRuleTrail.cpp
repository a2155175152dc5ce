// Where the user's keys went, and where the keyboard goes on from a window of ours that takes none
// as the window manager's search for the next window stops there.

#include "KeyboardRule.h"

#include <algorithm>
#include <utility>

KeyboardRule::Actions KeyboardRule::offered(Window window, Clock::time_point now)
{
    const auto found = m_windows.constFind(window);
    // A window gone already (a panel that closed as the window with the keyboard did) takes it
    // no more than one up that takes none: the window manager's search stopped there all the same.
    if (found == m_windows.cend()) {
        m_offered = Choice{window, now};
        return {};
    }
    if (found->acceptsKeyboard)
        return {};
    // The user's press that chose it may be read just after the window manager's answer to it.
    if (!isChosen(window, now)) {
        m_offered = Choice{window, now};
        return {};
    }
    return pressed(window, true, now);
}

KeyboardRule::Actions KeyboardRule::offerUnanswered(const TakesKeyboardNow &takesKeyboardNow)
{
    if (!m_offered)
        return {};
    const Window offered = std::exchange(m_offered, {})->window;
    // Taken after all, or the keyboard went somewhere meanwhile: nothing was left nowhere.
    const auto found = m_windows.constFind(offered);
    if ((found != m_windows.cend() && found->acceptsKeyboard)
        || m_keyboard.kind != Place::Kind::nothing)
        return {};
    // Without ours, the window manager would have given it to the window the user was in last of
    // those it can give it to: shown on this workspace and taking input. Never to a window kept
    // above that they never typed in, or the one below it in the stack: no choice of theirs.
    const auto takesItNow = [&](const Place &place) {
        if (place == Place::ours(offered) || !isUp(place))
            return false;
        if (takesKeyboardNow && !takesKeyboardNow(place))
            return false;
        if (place.kind == Place::Kind::foreign)
            return true;
        // Ours, which acts or holds by the rule as the keyboard lands there, as it would without
        // the window that took none; one waiting for the user's ask, told it takes none or
        // minimized takes it no more than another program's would.
        const WindowState &state = m_windows[place.id];
        return !state.pending && state.acceptsKeyboard && !state.putAway;
    };
    const auto before = std::find_if(m_trail.crbegin(), m_trail.crend(), takesItNow);
    if (before == m_trail.crend())
        return {};
    if (before->kind == Place::Kind::foreign)
        return {Action{Action::Kind::giveToForeign, before->id}};
    return {Action{Action::Kind::passKeyboardOn, before->id}};
}

void KeyboardRule::foreignGone(quintptr window)
{
    const Place gone = Place::foreign(window);
    if (m_keyboard == gone)
        m_keyboard = Place::nothing();
    forget(gone);
}

void KeyboardRule::foreignHidden(quintptr window)
{
    // Minimized, on another workspace, the desktop shown: the keyboard left it, but the user may
    // come back to it, and it is the same window until it is destroyed.
    const Place hidden = Place::foreign(window);
    if (m_keyboard == hidden) {
        m_keyboard = Place::nothing();
        m_beforeNothing = hidden;
    }
}

KeyboardRule::Actions KeyboardRule::workspaceChanged()
{
    // Wherever the user was is on a workspace they left: they go on by a click, and what they
    // asked for before has lapsed. Where their keys went stays known: back on that workspace, the
    // window manager gives the keyboard to the window they were in there.
    m_user = Place::nothing();
    m_beforeNothing = Place::nothing();
    m_closedWithKeyboardAt.reset();
    m_chosen.reset();
    m_lastActInOurs.reset();
    // A window of ours the keyboard comes back to from there comes by the window manager's
    // choice, whichever order the desktop tells the switch and the focus in.
    for (WindowState &state : m_windows) {
        state.cameFrom = Place::nothing();
        state.keysAct = false;
    }
    return dropRequests();
}

void KeyboardRule::userIsIn(Place place)
{
    m_user = place;
    m_trail.removeAll(place);
    m_trail.append(place);
    // Only the newest are ever gone back to; windows minimized or on other workspaces stay.
    constexpr qsizetype kept = 64;
    if (m_trail.size() > kept)
        m_trail.removeFirst();
}

void KeyboardRule::forget(Place place)
{
    m_trail.removeAll(place);
    if (m_user == place)
        m_user = Place::nothing();
    if (m_beforeNothing == place)
        m_beforeNothing = Place::nothing();
    for (WindowState &state : m_windows) {
        if (state.cameFrom == place)
            state.cameFrom = Place::nothing();
    }
}

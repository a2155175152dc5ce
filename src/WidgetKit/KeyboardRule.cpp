#include "KeyboardRule.h"

#include <algorithm>
#include <utility>

namespace {

using Action = KeyboardRule::Action;

Action action(Action::Kind kind, quintptr window, bool on = true)
{
    return Action{kind, window, on};
}

} // namespace

KeyboardRule::WindowState &KeyboardRule::add(Window window, Summons summons)
{
    WindowState state;
    state.summons = summons;
    state.order = ++m_shownCount;
    // Shown again after it hid, it starts afresh: what it knew went with it.
    return m_windows.insert(window, state).value();
}

KeyboardRule::Actions KeyboardRule::shown(Window window, Summons summons, Clock::time_point now)
{
    add(window, summons);
    // The user went to another program after the act that asked for it: it asks for nothing now.
    if (summons == Summons::unprompted || overtaken(now)) {
        Actions actions = comeUnprompted(window);
        m_windows[window].overtaken = summons != Summons::unprompted;
        return actions;
    }
    Actions actions = request(window, now);
    actions.append(accept(window, true));
    actions.append(action(Action::Kind::requestKeyboard, window));
    return actions;
}

void KeyboardRule::requestedTogether(const QList<Window> &windows, Clock::time_point now)
{
    m_together.clear();
    for (const Window window : windows) {
        const auto found = m_windows.find(window);
        if (found == m_windows.end() || found->pending || found->neverTakesKeyboard)
            continue;
        found->requestedAt = now;
        m_together.append(window);
    }
}

KeyboardRule::Actions KeyboardRule::summonedAgain(Window window,
                                                  Summons summons,
                                                  Clock::time_point now)
{
    const auto found = m_windows.find(window);
    if (found == m_windows.end())
        return shown(window, summons, now);
    WindowState &state = found.value();
    // The user is in it already: nothing to ask, but what they asked before has lapsed.
    if (m_keyboard == Place::ours(window) && state.keysAct)
        return summons == Summons::unprompted ? Actions{} : dropRequests();
    if (summons == Summons::unprompted || overtaken(now)) {
        // Up already: above, asking to be seen, and holding keys until the user asks for it.
        return comeUnprompted(window);
    }
    return askedForDeliberately(window, now);
}

KeyboardRule::Actions KeyboardRule::appeared(Window window,
                                             Clock::time_point now,
                                             bool takesKeyboard)
{
    if (m_windows.contains(window))
        return {};
    WindowState &state = add(window, Summons::user);
    if (!takesKeyboard) {
        // It takes nothing from the window the user types in, and answers none of their acts.
        state.neverTakesKeyboard = true;
        state.acceptsKeyboard = false;
        return {};
    }
    if (m_lastActInOurs && now - *m_lastActInOurs <= m_requestLifetime) {
        Actions actions = request(window, now);
        actions.append(action(Action::Kind::requestKeyboard, window));
        return actions;
    }
    if (m_trustsArrivals)
        return {};
    // Nothing the user did a moment ago asked for it (an answer that came late).
    return cameUnbidden(window);
}

void KeyboardRule::waitsForAnswer(Window window)
{
    const auto found = m_windows.find(window);
    if (found != m_windows.end())
        found->waitsForAnswer = true;
}

KeyboardRule::Actions KeyboardRule::cameUnbidden(Window window)
{
    if (!m_windows.contains(window))
        add(window, Summons::unprompted);
    // Without a desktop, Qt's word that it has the keyboard is the user's.
    if (m_trustsArrivals)
        return {};
    WindowState &state = m_windows[window];
    state.held = true;
    state.keysAct = false;
    return accept(window, false);
}

void KeyboardRule::holdUntilClick(Window window)
{
    const auto found = m_windows.find(window);
    if (found == m_windows.end())
        return;
    found->held = true;
}

void KeyboardRule::endHold(Window window)
{
    const auto found = m_windows.find(window);
    if (found != m_windows.end())
        found->held = false;
}

void KeyboardRule::minimized(Window window)
{
    const auto found = m_windows.find(window);
    if (found != m_windows.end())
        found->putAway = true;
}

KeyboardRule::Actions KeyboardRule::hidden(Window window,
                                           Clock::time_point now,
                                           std::optional<Window> modalLeftUp)
{
    const auto found = m_windows.find(window);
    if (found == m_windows.end())
        return {};
    WindowState state = found.value();
    m_windows.erase(found);
    m_together.removeAll(window);
    Actions actions;
    if (state.askingForAttention)
        actions.append(action(Action::Kind::askForAttention, window, false));
    const Place closed = Place::ours(window);
    const bool hadKeyboard = !state.putAway
            && (m_keyboard == closed
                || (m_keyboard.kind == Place::Kind::nothing && m_beforeNothing == closed));
    // Whatever came from it came, through it, from where it came from.
    for (WindowState &other : m_windows) {
        if (other.cameFrom == closed)
            other.cameFrom = state.cameFrom;
    }
    if (m_user == closed)
        m_user = isUp(state.cameFrom) ? state.cameFrom : Place::nothing();
    m_trail.removeAll(closed);
    if (m_keyboard == closed)
        m_keyboard = Place::nothing();
    if (m_beforeNothing == closed)
        m_beforeNothing = Place::nothing();
    if (!hadKeyboard)
        return actions;
    m_closedWithKeyboardAt = now;

    // The user's newest act asked for another window of ours (the walkthrough's last Return opens
    // the configuration window as it closes): that window is where the keyboard goes.
    if (const std::optional<Window> asked = standingRequest(now)) {
        actions.append(action(Action::Kind::requestKeyboard, *asked));
        return actions;
    }
    // The user was in it: the keyboard goes back where they were just before, and to nothing of
    // ours otherwise, whatever the window manager chooses. One that held the keyboard without the
    // user gives it back to where the user's keys last went.
    actions.append(dropRequests());
    Place back = state.keysAct ? state.cameFrom : m_user;
    // A modal window of ours left up blocks every other: the user answers it next, unless it is
    // one still waiting for them.
    if (modalLeftUp && *modalLeftUp != window && m_windows.contains(*modalLeftUp)
        && !m_windows.value(*modalLeftUp).pending)
        back = Place::ours(*modalLeftUp);
    if (!isUp(back))
        return actions;
    if (back.kind == Place::Kind::ours) {
        actions.append(request(back.id, now));
        actions.append(action(Action::Kind::requestKeyboard, back.id));
    } else if (back.kind == Place::Kind::foreign) {
        actions.append(action(Action::Kind::giveToForeign, back.id));
    }
    return actions;
}

KeyboardRule::Actions KeyboardRule::keyboardMoved(Place to, Clock::time_point now)
{
    Actions actions = expire(now);
    if (to == m_keyboard)
        return actions;
    const Place from = m_keyboard;
    m_keyboard = to;
    if (to.kind == Place::Kind::nothing) {
        // On its way somewhere: a window closing, a revert, a desktop switch.
        if (from.kind != Place::Kind::nothing)
            m_beforeNothing = from;
        return actions;
    }
    const Place beforeNothing = std::exchange(m_beforeNothing, Place::nothing());
    for (auto each = m_windows.begin(); each != m_windows.end(); ++each) {
        if (Place::ours(each.key()) != to)
            each->keysAct = false;
    }
    if (to.kind == Place::Kind::foreign) {
        // The window manager's own choice as the window with the keyboard went (openbox gives it
        // to the window the user was in before it), ahead of our request for the one the user's
        // act opened: the user went nowhere, and the request stands. A window that took the
        // keyboard meanwhile for a program of its own is no such choice.
        const std::optional<Clock::time_point> closedAt = std::exchange(m_closedWithKeyboardAt, {});
        const std::optional<Window> asked = standingRequest(now);
        const bool windowManagersChoice = closedAt && asked
                && now - *closedAt <= windowManagersMoment
                && (to == m_user || m_windows.value(*asked).cameFrom == to);
        m_chosen.reset();
        // What the user did in ours before asks nothing of a window that comes now.
        m_lastActInOurs.reset();
        if (windowManagersChoice)
            return actions;
        userIsIn(to);
        // The user went to another program, or the window manager sent the keyboard there, which
        // is no different from here: what the user asked of ours before has lapsed.
        actions.append(dropRequests());
        return actions;
    }
    m_closedWithKeyboardAt.reset();
    const auto found = m_windows.find(to.id);
    if (found == m_windows.end())
        return actions;
    found->putAway = false;
    const bool firstTime = !std::exchange(found->reached, true);
    // Chosen by a press on its frame or on the task bar a moment ago: the window manager carries
    // out the user's choice. Only the window chosen: not another it picks after the task bar
    // minimized the one with the keyboard.
    const bool chosen = isChosen(to.id, now);
    m_chosen.reset();
    // Back from nowhere to the window whose keys acted, with nothing in between: it never left
    // the user (a window manager that takes the focus away and back as it deals with a request it
    // refuses).
    const bool neverLeft = from.kind == Place::Kind::nothing && beforeNothing == to
            && found->keysAct && !found->held;
    const bool sent = requestStands(to.id, now) || chosen || neverLeft
            || (m_trustsArrivals && !found->pending && !found->held);
    if (!sent) {
        // The window manager's choice, not the user's: it holds keys until a click.
        found->keysAct = false;
        // Come late, after the user went on in another program: the keyboard goes back there,
        // for the keys they type on, unless a press read late turns out to have chosen it.
        if (firstTime && std::exchange(found->overtaken, false)
            && m_user.kind == Place::Kind::foreign)
            m_givingBack = to.id;
        return actions;
    }
    actions.append(keysActIn(to.id));
    return actions;
}

KeyboardRule::Actions KeyboardRule::pressed(Window window,
                                            bool firstButtonByTheUser,
                                            Clock::time_point now)
{
    // A newer act than any press on a frame or the task bar: whatever the keyboard does next is
    // not their choice.
    m_chosen.reset();
    const auto found = m_windows.find(window);
    if (firstButtonByTheUser)
        m_closedWithKeyboardAt.reset();
    if (!firstButtonByTheUser || found == m_windows.end())
        return {};
    m_lastActInOurs = now;
    // It shows what runs and takes no keyboard: the keys stay where they are.
    if (found->neverTakesKeyboard)
        return {};
    // The newest act: whatever the user asked for before has lapsed.
    Actions actions = request(window, now);
    // The user is there from now on, whenever the keyboard follows: where they were before is
    // where it goes back as the window closes, and what they ask from there is asked from it.
    const Place here = Place::ours(window);
    if (m_user != here)
        found->cameFrom = m_user;
    userIsIn(here);
    // Without a desktop to say where the keyboard goes, the click is all there is to go by.
    if (m_keyboard == Place::ours(window) || m_trustsArrivals) {
        if (!found->keysAct || found->held)
            actions.append(keysActIn(window));
        // Answered where it was made.
        found->requestedAt.reset();
        return actions;
    }
    // The keyboard follows the click as the window manager sees it; one that takes no keyboard
    // is given it.
    actions.append(accept(window, true));
    actions.append(action(Action::Kind::requestKeyboard, window));
    return actions;
}

KeyboardRule::Actions KeyboardRule::pressedOnFrame(Window window,
                                                   bool firstButton,
                                                   Clock::time_point now)
{
    m_chosen.reset();
    const auto found = m_windows.find(window);
    if (!firstButton || found == m_windows.end())
        return {};
    m_closedWithKeyboardAt.reset();
    m_lastActInOurs = now;
    if (found->neverTakesKeyboard)
        return {};
    // The newest act: whatever the user asked for before has lapsed.
    Actions actions = dropRequests();
    actions.append(choose(window, now));
    return actions;
}

KeyboardRule::Actions KeyboardRule::choose(Window window, Clock::time_point now)
{
    m_chosen = Choice{window, now};
    const WindowState &state = m_windows[window];
    // The window manager gave it the keyboard, or offered it, before the choice was read: that
    // was its answer to it.
    if (m_keyboard == Place::ours(window) && (!state.keysAct || state.held)) {
        m_chosen.reset();
        return keysActIn(window);
    }
    const std::optional<Choice> offer = std::exchange(m_offered, {});
    if (offer && offer->window == window && now - offer->at <= windowManagersMoment)
        return offered(window, now);
    return {};
}

KeyboardRule::Actions KeyboardRule::chosenInTaskBar(Window window,
                                                    std::chrono::milliseconds sinceThePress,
                                                    Clock::time_point now)
{
    // Long after the press, or before it, the request is another program's wish (a script's, a
    // pager's): it answers no choice of the user's.
    if (sinceThePress < std::chrono::milliseconds::zero() || sinceThePress > taskBarAnswersAPress)
        return {};
    m_chosen.reset();
    const auto found = m_windows.find(window);
    if (found == m_windows.end() || found->neverTakesKeyboard)
        return {};
    m_closedWithKeyboardAt.reset();
    Actions actions = dropRequests();
    actions.append(choose(window, now));
    return actions;
}

KeyboardRule::Actions KeyboardRule::pressedBlocked(Window window,
                                                   Window modal,
                                                   Clock::time_point now)
{
    if (!m_windows.contains(window) || !m_windows.contains(modal) || window == modal)
        return pressed(window, true, now);
    // The user is in that window, and the modal that blocks it answers them first: as it closes,
    // the keyboard goes back there.
    Actions actions = pressed(modal, true, now);
    m_windows[modal].cameFrom = Place::ours(window);
    return actions;
}

bool KeyboardRule::isChosen(Window window, Clock::time_point now) const
{
    return m_chosen && m_chosen->window == window && now - m_chosen->at <= m_requestLifetime;
}

KeyboardRule::Actions KeyboardRule::pressedElsewhere(Clock::time_point madeAt)
{
    if (!m_elsewhereAt || *m_elsewhereAt < madeAt)
        m_elsewhereAt = madeAt;
    if (m_closedWithKeyboardAt && *m_closedWithKeyboardAt <= madeAt)
        m_closedWithKeyboardAt.reset();
    if (m_chosen && m_chosen->at <= madeAt)
        m_chosen.reset();
    if (m_lastActInOurs && *m_lastActInOurs <= madeAt)
        m_lastActInOurs.reset();
    return dropRequestsBefore(madeAt);
}

void KeyboardRule::keyActed(Window window, Clock::time_point now)
{
    if (!m_windows.contains(window))
        return;
    // The user goes on in the one of the windows shown together that has the keyboard: the
    // others were asked for no more than it was.
    if (m_together.contains(window)) {
        for (const Window other : std::exchange(m_together, {})) {
            if (other != window)
                m_windows[other].requestedAt.reset();
        }
    }
    m_lastActInOurs = now;
    m_chosen.reset();
}

std::optional<KeyboardRule::Window> KeyboardRule::bringPendingForward(Clock::time_point now,
                                                                      Actions &actions)
{
    std::optional<Window> chosen;
    // One of ours holding the keyboard is where the user looks; else the newest pending one.
    if (m_keyboard.kind == Place::Kind::ours) {
        const auto holding = m_windows.constFind(m_keyboard.id);
        if (holding != m_windows.cend() && !holding->keysAct)
            chosen = m_keyboard.id;
    }
    // Else the newest pending one; else the newest question that lost the keyboard (left
    // behind the user's window, or on another workspace).
    const auto newest = [this](const auto &waits) -> std::optional<Window> {
        std::optional<Window> found;
        quint64 order = 0;
        for (auto each = m_windows.cbegin(); each != m_windows.cend(); ++each) {
            if (waits(each.key(), each.value()) && each->order > order) {
                order = each->order;
                found = each.key();
            }
        }
        return found;
    };
    if (!chosen)
        chosen = newest([](Window, const WindowState &state) { return state.pending; });
    if (!chosen) {
        chosen = newest([this](Window window, const WindowState &state) {
            return state.waitsForAnswer && !(m_keyboard == Place::ours(window) && state.keysAct);
        });
    }
    if (!chosen)
        return std::nullopt;
    const Window window = *chosen;
    actions.append(askedForDeliberately(window, now));
    return chosen;
}

KeyboardRule::Actions KeyboardRule::askForAttention(Window window)
{
    const auto found = m_windows.find(window);
    if (found == m_windows.end() || oursHasTheKeyboard() || found->askingForAttention)
        return {};
    found->askingForAttention = true;
    return {action(Action::Kind::askForAttention, window)};
}

KeyboardRule::Actions KeyboardRule::expire(Clock::time_point now)
{
    Actions actions;
    for (auto each = m_windows.begin(); each != m_windows.end(); ++each) {
        if (!each->requestedAt || now - *each->requestedAt <= m_requestLifetime)
            continue;
        each->requestedAt.reset();
        if (each->pending)
            actions.append(accept(each.key(), false));
    }
    return actions;
}

bool KeyboardRule::keyActs(Window window) const
{
    const auto found = m_windows.constFind(window);
    if (found == m_windows.cend())
        return true;
    if (m_trustsArrivals)
        return !found->pending && !found->held;
    return m_keyboard == Place::ours(window) && found->keysAct && !found->held;
}

bool KeyboardRule::mayTakeKeyboard(Window window, Clock::time_point now) const
{
    const auto found = m_windows.constFind(window);
    if (found == m_windows.cend())
        return false;
    return (m_keyboard == Place::ours(window) && found->keysAct) || requestStands(window, now);
}

bool KeyboardRule::isPending(Window window) const
{
    const auto found = m_windows.constFind(window);
    return found != m_windows.cend() && found->pending;
}

QList<KeyboardRule::Window> KeyboardRule::pending() const
{
    QList<std::pair<quint64, Window>> ordered;
    for (auto each = m_windows.cbegin(); each != m_windows.cend(); ++each) {
        if (each->pending)
            ordered.append({each->order, each.key()});
    }
    std::sort(ordered.begin(), ordered.end());
    QList<Window> windows;
    for (const auto &[order, window] : ordered)
        windows.append(window);
    return windows;
}

std::optional<KeyboardRule::Clock::time_point> KeyboardRule::requestedAt(Window window) const
{
    const auto found = m_windows.constFind(window);
    return found == m_windows.cend() ? std::nullopt : found->requestedAt;
}

bool KeyboardRule::requestStands(Window window, Clock::time_point now) const
{
    const std::optional<Clock::time_point> at = requestedAt(window);
    return at && now - *at <= m_requestLifetime;
}

const KeyboardRule::WindowState *KeyboardRule::state(Window window) const
{
    const auto found = m_windows.constFind(window);
    return found == m_windows.cend() ? nullptr : &found.value();
}

bool KeyboardRule::oursHasTheKeyboard() const
{
    if (m_keyboard.kind != Place::Kind::ours)
        return false;
    const auto found = m_windows.constFind(m_keyboard.id);
    return found != m_windows.cend() && found->keysAct;
}

KeyboardRule::Actions KeyboardRule::holdUntilAsked(Window window)
{
    WindowState &state = m_windows[window];
    state.pending = true;
    state.keysAct = false;
    state.requestedAt.reset();
    return accept(window, false);
}

KeyboardRule::Actions KeyboardRule::keysActIn(Window window)
{
    WindowState &state = m_windows[window];
    state.keysAct = true;
    state.held = false;
    // The request is answered: a keyboard that leaves for another window and comes back (the
    // window manager's switcher, a press of another button) comes by no act of the user's.
    state.requestedAt.reset();
    const Place here = Place::ours(window);
    if (m_user != here)
        state.cameFrom = m_user;
    userIsIn(here);
    Actions actions;
    state.pending = false;
    actions.append(accept(window, true));
    actions.append(stopAskingForAttention(state, window));
    return actions;
}

KeyboardRule::Actions KeyboardRule::request(Window window, Clock::time_point now)
{
    // The user's newest act is the one that counts: what they asked before has lapsed. Keys
    // go on acting where the keyboard is until it really leaves: a request the window manager
    // refuses, or carries out late, takes nothing from the window the user types in.
    Actions actions = dropRequests();
    if (!overtaken(now))
        m_windows[window].requestedAt = now;
    return actions;
}

std::optional<KeyboardRule::Window> KeyboardRule::standingRequest(Clock::time_point now) const
{
    for (auto each = m_windows.cbegin(); each != m_windows.cend(); ++each) {
        if (requestStands(each.key(), now))
            return each.key();
    }
    return std::nullopt;
}

KeyboardRule::Actions KeyboardRule::dropRequestsBefore(Clock::time_point time)
{
    Actions actions;
    for (auto each = m_windows.begin(); each != m_windows.end(); ++each) {
        if (!each->requestedAt || *each->requestedAt > time)
            continue;
        each->requestedAt.reset();
        m_together.removeAll(each.key());
        if (each->pending)
            actions.append(accept(each.key(), false));
        // Not come yet (slow to build, or the window manager slow to map it): it comes as one
        // nobody asked for, so that the window manager leaves the keyboard where the user went.
        else if (!each->reached && !each->neverTakesKeyboard) {
            each->overtaken = true;
            actions.append(holdUntilAsked(each.key()));
        }
    }
    return actions;
}

KeyboardRule::Actions KeyboardRule::dropRequests()
{
    m_together.clear();
    Actions actions;
    for (auto each = m_windows.begin(); each != m_windows.end(); ++each) {
        if (!each->requestedAt)
            continue;
        each->requestedAt.reset();
        // A pending window was told it may take the keyboard for that request only.
        if (each->pending)
            actions.append(accept(each.key(), false));
    }
    return actions;
}

KeyboardRule::Actions KeyboardRule::stopAskingForAttention(WindowState &state, Window window)
{
    if (!state.askingForAttention)
        return {};
    state.askingForAttention = false;
    return {action(Action::Kind::askForAttention, window, false)};
}

KeyboardRule::Actions KeyboardRule::comeUnprompted(Window window)
{
    Actions actions = holdUntilAsked(window);
    actions.append(action(Action::Kind::restack, window));
    actions.append(askForAttention(window));
    return actions;
}

KeyboardRule::Actions KeyboardRule::askedForDeliberately(Window window, Clock::time_point now)
{
    Actions actions = request(window, now);
    actions.append(
            {action(Action::Kind::bringToUser, window), action(Action::Kind::restack, window)});
    actions.append(accept(window, true));
    actions.append(action(Action::Kind::requestKeyboard, window));
    // Its hold ends once the keyboard is there: at once where it has it already.
    if (m_keyboard == Place::ours(window))
        actions.append(keysActIn(window));
    return actions;
}

KeyboardRule::Actions KeyboardRule::accept(Window window, bool accepts)
{
    WindowState &state = m_windows[window];
    if (state.acceptsKeyboard == accepts || state.neverTakesKeyboard)
        return {};
    state.acceptsKeyboard = accepts;
    return {action(Action::Kind::acceptKeyboard, window, accepts)};
}

bool KeyboardRule::isUp(Place place) const
{
    switch (place.kind) {
    case Place::Kind::nothing:
        return false;
    case Place::Kind::ours:
        return m_windows.contains(place.id);
    case Place::Kind::foreign:
        // Forgotten as soon as the desktop says it went.
        return true;
    }
    return false;
}

KeyboardRule::Actions KeyboardRule::giveBackUnchosen()
{
    const std::optional<Window> window = std::exchange(m_givingBack, {});
    if (!window || m_keyboard != Place::ours(*window) || keyActs(*window)
        || m_user.kind != Place::Kind::foreign || !isUp(m_user))
        return {};
    return {action(Action::Kind::giveToForeign, m_user.id)};
}

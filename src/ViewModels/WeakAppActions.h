#pragma once

#include "ViewModels/AppActions.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

// The application's actions, held without keeping the application alive: once the object that
// implements them is gone, every call does nothing. Copy it freely.
class WeakAppActions
{
public:
    WeakAppActions() = default;
    // owner is the object whose lifetime bounds the actions, usually the actions themselves.
    WeakAppActions(QObject *owner, AppActions *actions)
        : m_owner(owner)
        , m_actions(actions)
    { }

    // Null once the owner is gone.
    AppActions *get() const { return m_owner ? m_actions : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

    // actions.call(&AppActions::showSettingsWindow);
    template<typename... Parameters, typename... Arguments>
    void call(void (AppActions::*action)(Parameters...), Arguments &&...arguments) const
    {
        if (AppActions *actions = get())
            (actions->*action)(std::forward<Arguments>(arguments)...);
    }

    // The action as a function to hand on, e.g. to a menu item or a button.
    template<typename... Parameters>
    std::function<void(Parameters...)> bind(void (AppActions::*action)(Parameters...)) const
    {
        return [actions = *this, action](Parameters... arguments) {
            actions.call(action, std::forward<Parameters>(arguments)...);
        };
    }

private:
    QPointer<QObject> m_owner;
    AppActions *m_actions = nullptr;
};

#pragma once

#include "App/AppWindowKey.h"
#include "App/AppWindowTable.h"
#include "App/WindowContext.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// The application's windows: each is built from the table, with the window context as it is
// then, the first time something asks for it, and kept for the life of the process.
class AppWindowHost
{
public:
    using ContextProvider = std::function<WindowContext()>;

    AppWindowHost(AppWindowTable table, ContextProvider context);

    // The window of the key (AppWindows.h); null when the table has no builder for it.
    template<typename Window>
    std::shared_ptr<Window> window(AppWindowKey<Window> key);

    // The key's window when something already built it; never builds one.
    template<typename Window>
    std::shared_ptr<Window> built(AppWindowKey<Window> key) const
    {
        const auto found = m_windows.find(key.name);
        if (found == m_windows.end())
            return nullptr;
        return std::static_pointer_cast<Window>(found->second);
    }

    // Shows the key's window when this build has one.
    template<typename Window>
    void show(AppWindowKey<Window> key)
    {
        if (const std::shared_ptr<Window> shown = window(key))
            shown->showWindow();
    }

private:
    AppWindowTable m_table;
    ContextProvider m_context;
    // By key name; each holds the window the key names.
    std::map<std::string, std::shared_ptr<void>, std::less<>> m_windows;
};

template<typename Window>
std::shared_ptr<Window> AppWindowHost::window(AppWindowKey<Window> key)
{
    auto found = m_windows.find(key.name);
    if (found == m_windows.end() || !found->second) {
        std::shared_ptr<Window> built = m_table.build(key, m_context());
        found = m_windows.insert_or_assign(std::string(key.name), std::move(built)).first;
    }
    return std::static_pointer_cast<Window>(found->second);
}

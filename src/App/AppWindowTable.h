#pragma once

#include "App/AppWindowKey.h"
#include "Platform/SoftAssert.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

struct WindowContext;

// The builders of the application's windows, one per key. The coordinator builds a window the
// first time something needs it and keeps it for the life of the process. Tests start from
// standard() and replace only the entries they care about.
class AppWindowTable
{
public:
    template<typename Window>
    using Builder = std::function<std::shared_ptr<Window>(const WindowContext &context)>;

    // Every window of the application (AppWindows.cpp).
    static AppWindowTable standard();

    // Registers the key's builder, replacing an earlier one. The key alone says the window's
    // interface, so that a lambda can be handed in as it is.
    template<typename Window>
    void set(AppWindowKey<Window> key, std::type_identity_t<Builder<Window>> builder)
    {
        m_builders.insert_or_assign(
                std::string(key.name),
                Entry{typeid(Window),
                      [builder = std::move(builder)](
                              const WindowContext &context) -> std::shared_ptr<void> {
                          return builder ? builder(context) : nullptr;
                      }});
    }

    // A new window, or null when the key has no builder: whatever would show it does nothing.
    template<typename Window>
    std::shared_ptr<Window> build(AppWindowKey<Window> key, const WindowContext &context) const
    {
        const auto found = m_builders.find(key.name);
        if (found == m_builders.end())
            return nullptr;
        if (!QS_CHECK(found->second.type == typeid(Window)))
            return nullptr; // two keys share a name
        return std::static_pointer_cast<Window>(found->second.build(context));
    }

private:
    struct Entry
    {
        std::type_index type;
        std::function<std::shared_ptr<void>(const WindowContext &)> build;
    };

    std::map<std::string, Entry, std::less<>> m_builders;
};

#pragma once

#include <QHashFunctions>
#include <QUuid>

#include <optional>

// The configuration under edit as the sidebar and the detail header name it: the unsaved draft,
// or one saved configuration by its id. Every draft is the same item, whatever it holds.
struct ConfigurationSidebarItem
{
    // None for the draft.
    std::optional<QUuid> savedID;

    static ConfigurationSidebarItem draft() { return {}; }
    static ConfigurationSidebarItem saved(const QUuid &id) { return {id}; }

    bool isDraft() const { return !savedID; }

    bool operator==(const ConfigurationSidebarItem &) const = default;
};

inline size_t qHash(const ConfigurationSidebarItem &item, size_t seed = 0) noexcept
{
    return item.savedID ? qHash(*item.savedID, seed) : qHash(0, seed);
}

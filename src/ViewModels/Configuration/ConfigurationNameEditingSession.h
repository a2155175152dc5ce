#pragma once

#include "ViewModels/Configuration/ConfigurationSidebarItem.h"

#include <QString>

#include <optional>

// The name edit in progress in the configuration window's header. It remembers which
// configuration the edit belongs to, so that a commit never renames another one.
struct ConfigurationNameEditingSession
{
    // None while no edit is in progress.
    std::optional<ConfigurationSidebarItem> selection;
    QString originalDraft;
    QString draft;

    bool isEditing() const { return selection.has_value(); }

    static ConfigurationNameEditingSession begin(const ConfigurationSidebarItem &item,
                                                 const QString &name)
    {
        return {item, name, name};
    }

    // Ends the edit. The edited text, untrimmed, when it belongs to `item` and differs from
    // the name the edit began with; none otherwise.
    std::optional<QString> finish(const ConfigurationSidebarItem &item)
    {
        std::optional<QString> result;
        if (selection && *selection == item && draft != originalDraft)
            result = draft;
        *this = {};
        return result;
    }

    bool operator==(const ConfigurationNameEditingSession &) const = default;
};

#pragma once

// What Return does in the configuration window when no field takes it, derived afresh from the
// editor on every key press.
struct ConfigurationDefaultAction
{
    enum class Kind {
        // Return presses nothing.
        none,
        // Save Configuration: the draft is stored and made the active configuration.
        save,
    };

    Kind kind = Kind::none;

    static ConfigurationDefaultAction none() { return {Kind::none}; }
    static ConfigurationDefaultAction save() { return {Kind::save}; }

    bool operator==(const ConfigurationDefaultAction &) const = default;

    // `awaitsTheUser`: another writer removed the configuration the form showed, and the user
    // has neither clicked in the window nor changed a value since. Keys typed then were meant
    // for what the removal took away (a name being typed, say), so none of them may store the
    // configuration again.
    static ConfigurationDefaultAction derive(bool isDraft, bool canSave, bool awaitsTheUser);
};

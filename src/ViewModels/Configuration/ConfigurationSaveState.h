#pragma once

// How the editor stands against the stored configuration it edits, for the header's pill.
enum class ConfigurationSaveState {
    // No stored configuration belongs to the editor: a draft, or one that left the store.
    draft,
    // The editor differs from what is stored, cannot be compared (incomplete, or an environment
    // text that does not parse), or the store could not write its file.
    unsavedChanges,
    // Equal to what is stored, and not the active configuration.
    saved,
    // Equal to what is stored, and the store's active configuration.
    active,
};

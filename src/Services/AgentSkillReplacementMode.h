#pragma once

// What an install may do when something is already at the skill folder's place.
enum class AgentSkillReplacementMode {
    none, // nothing may be replaced: an existing item is an error
    managedOnly, // a managed skill folder holding only Quillstem's own files may be replaced
    confirmed, // whatever is there may be replaced: the user confirmed
};

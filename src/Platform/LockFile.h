#pragma once

#include <QString>

#include <expected>

// The files Quillstem takes advisory locks on: created user-only when missing, never opened
// through a link, and not handed on to the programs Quillstem starts.
namespace LockFile {

// The open descriptor, or the error number of the failure. A file left with wider permissions
// is narrowed to the user's; only when it differs, as a change of mode is an event to whoever
// watches the file.
[[nodiscard]] std::expected<int, int> open(const QString &path);

} // namespace LockFile

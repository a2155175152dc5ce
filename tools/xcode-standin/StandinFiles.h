#pragma once

#include "Platform/OwnFiles.h"

// What the stand-in reads of its root, of the projects and of the recordings a test hands it are
// files anyone can replace. They are read as the application reads its own: a regular file within
// a bound, never a pipe or a device, so that one planted there fails the tool at once instead of
// holding it (and the application waiting on it) for ever.
namespace StandinFiles {

// The root's state, side files, property lists and workspace contents: kilobytes.
inline constexpr qint64 maximumSmallFileSize = 16 * 1024 * 1024;
// A recorded build log or answer a test replays: tens of megabytes.
inline constexpr qint64 maximumRecordingSize = 512 * 1024 * 1024;

} // namespace StandinFiles

#pragma once

#include <QString>

// The application folder as this process holds it. A folder moved, replaced by a link or deleted
// while Quillstem runs leaves its path to whatever stands there next, often another Quillstem's
// new folder: writing by path would write into a folder this copy does not hold. While a folder
// is held, the files under its path are reached through the open folder itself, wherever it is
// now; paths are still shown and kept as the user knows them. Thread-safe.
namespace HeldFolder {

// From now on `folder`'s files are reached through `descriptor` (an open folder that outlives the
// hold). Without a way to name an open folder (no /proc), paths stay as they are.
void hold(const QString &folder, int descriptor);
void release();

// The name under which `path` is reached: through the held folder when it lies in it, else itself.
QString reach(const QString &path);
// The path the user knows for a name that reach() made.
QString shown(const QString &reached);

// Whether the folder's path still leads to the folder held (a link the user keeps there leads
// on); true when nothing is held. What is started with a path under the folder (a build given
// its derived-data folder) writes by path: once the folder has left its path, that path may be
// another copy's folder, and nothing is started there.
bool isAtItsPath();

} // namespace HeldFolder

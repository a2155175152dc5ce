#pragma once

#include <QString>
#include <QUrl>

// The one spelling of a location that skill folders are stored and compared in: "." and empty
// components dropped, ".." resolved, no trailing slash. Purely textual: symbolic links are not
// resolved, so a link stays the item it is.
namespace StandardizedPath {

// "/a/./b//c/../d/" -> "/a/b/d". ".." above the root stays at the root; a relative path stays
// relative (nothing is resolved against the current folder).
QString of(const QString &path);

// The standardized form of a local file URL; any other URL comes back unchanged.
QUrl of(const QUrl &url);

} // namespace StandardizedPath

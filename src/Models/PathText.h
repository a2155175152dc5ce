#pragma once

#include <QStringView>

// Path texts taken apart the way the tools and the file browser show them, without touching
// the disk: "/Applications/Xcode.app/" has the last component "Xcode.app".
namespace PathText {

// Trailing slashes are ignored; "/" stays "/".
QStringView lastPathComponent(QStringView path);
// "Xcode-16.4.app" -> "Xcode-16.4". A leading dot names a hidden file, not an extension.
QStringView withoutPathExtension(QStringView fileName);
// Trailing slashes removed, but never the root's own.
QStringView withoutTrailingSlashes(QStringView path);

} // namespace PathText

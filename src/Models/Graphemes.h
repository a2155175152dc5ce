#pragma once

#include <QString>
#include <QStringView>

// Lengths and cuts in characters as the user sees them (extended grapheme clusters): an emoji
// with its modifiers, a letter with its accents and a carriage return with its line feed each
// count as one, and a cut never splits one.
namespace Graphemes {

qsizetype count(QStringView text);
// The length in code units of the first `characters` characters; the whole length when the
// text has no more than that.
qsizetype prefixLength(QStringView text, qsizetype characters);
// The first `characters` characters; the whole text when it has no more than that.
QString truncated(const QString &text, qsizetype characters);

} // namespace Graphemes

#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Texts made to fit a place of a fixed size (a tooltip, a menu row). A shortened text ends in
// "…" right after a whole word, so it never stops inside one; only when not even the first word
// fits is it cut between two characters as the user sees them.
namespace ShortenedText {

// Whether a candidate text fits; shorter beginnings of a text that fits must fit too.
using Fits = std::function<bool(QStringView text)>;

// The text itself when it fits; otherwise the longest beginning that, followed by "…", fits.
QString shortened(const QString &text, const Fits &fits);
// At most `characters` user-perceived characters, the "…" included.
QString shortened(const QString &text, qsizetype characters);

} // namespace ShortenedText

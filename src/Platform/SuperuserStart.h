#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Quillstem started as root with a user's environment kept (`sudo -E`) would make its folders,
// lock and socket in that user's home, owned by root: every later start of the user's own then
// fails. Root may start it only where everything it could write belongs to root.
namespace SuperuserStart {

// Why this process must not start: it runs as root, and the first entry that exists on the way
// to one of `places` (a folder or file Quillstem writes in) belongs to another user. Nothing for
// any other user, or when every place is root's.
std::optional<QString> refusal(const QStringList &places);

} // namespace SuperuserStart

#pragma once

#include <QString>
#include <QStringList>

// The plain text order lists of identifiers and paths are stored in: the code points of the
// canonically composed text, compared one by one. Unlike the standard order of names, letter case
// and digit runs mean nothing here, and unlike QString's own operator<, a character beyond the
// basic plane sorts after every character inside it.
namespace PlainTextOrder {

bool lessThan(const QString &lhs, const QString &rhs);

// Sorted by lessThan; texts that compose to the same characters count once (the first one kept).
QStringList sortedUnique(const QStringList &texts);

} // namespace PlainTextOrder

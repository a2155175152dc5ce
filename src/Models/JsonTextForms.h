#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The text forms our JSON keeps dates and identifiers in: ISO 8601 dates with whole seconds in
// UTC, and upper-case UUIDs.
namespace Json {

// "2026-03-01T09:30:00Z". Fractions of a second are dropped when writing.
QString formatDate(const QDateTime &date);
// Reads "YYYY-MM-DDTHH:MM:SSZ" (also with a fraction or a numeric offset); nullopt otherwise.
std::optional<QDateTime> parseDate(const QString &text);
// A date rounded down to whole seconds in UTC, as it reads back from a file.
QDateTime wholeSeconds(const QDateTime &date);

// 36 characters, upper case, no braces.
QString formatUuid(const QUuid &uuid);
// Only the 8-4-4-4-12 form of 36 hexadecimal characters in either case; never braces.
std::optional<QUuid> parseUuid(const QString &text);

} // namespace Json

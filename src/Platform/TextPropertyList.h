#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <expected>

// The older text form of property lists:
//   { key = value; "quoted key" = ( item, item ); data = <0fbd 7777>; }
// with quoted texts (C escapes, \U and octal escapes), unquoted words, and /* */ and // comments.
// A whole document holds exactly one value.
namespace TextPropertyList {

[[nodiscard]] std::expected<QVariant, QString> parse(const QByteArray &utf8);

} // namespace TextPropertyList

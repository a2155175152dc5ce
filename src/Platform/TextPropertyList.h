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

// Nesting deeper than this is no tool's output, in either form of property list; refusing it
// keeps the recursion bounded.
constexpr int maximumDepth = 512;

[[nodiscard]] std::expected<QVariant, QString> parse(const QByteArray &utf8);

} // namespace TextPropertyList

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringView>

// The form of our socket responses, whole or in pieces.
namespace Json {

// Compact, sorted keys, and "/" written as "\/".
QByteArray toCompactJson(const QJsonObject &object);
// Writes every "/" of encoded JSON as "\/"; safe because "/" stands only inside strings.
QByteArray escapeSlashes(const QByteArray &json);
// The inside of a JSON string (no quotes) as toCompactJson writes it: UTF-8, the escapes
// QJsonDocument writes (an unpaired surrogate as "\udXXX"), and "/" as "\/". Lets a large text
// be written in pieces that add up to the same bytes.
QByteArray compactStringContent(QStringView text);

} // namespace Json

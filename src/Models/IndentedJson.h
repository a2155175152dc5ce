#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace Json {

// Files: indented, keys sorted (QJsonObject keeps them so).
QByteArray toIndentedJson(const QJsonObject &object);
// The object as it stands `depth` levels deep in an indented document (an element of an array,
// say): every line indented four spaces a level, no line break at the end. Lets a file be put
// together from pieces encoded once, byte for byte as toIndentedJson writes the whole.
QByteArray toIndentedJson(const QJsonObject &object, int depth);

} // namespace Json

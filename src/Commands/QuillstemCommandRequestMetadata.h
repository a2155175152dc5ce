#pragma once

#include "Commands/QuillstemCommandResponse.h"
#include "Models/JsonDecodingError.h"

#include <QByteArray>
#include <QUuid>

#include <optional>

// What can still be learnt from a message that is not a request: its protocol version and its
// two identifiers, each optional. A present key of the wrong type voids the whole record, so a
// message whose "protocolVersion" is a string is answered with fresh identifiers.
struct QuillstemCommandRequestMetadata
{
    std::optional<qint64> protocolVersion;
    std::optional<QUuid> id;
    std::optional<QUuid> invocationID;

    static JsonResult<QuillstemCommandRequestMetadata> decode(const QByteArray &message);

    // The server's answer to a message it could not read or decode: "unsupported_protocol" when
    // the message names another protocol version, otherwise "invalid_request" with the given
    // description. Each identifier is the message's own when it has one, else a fresh one.
    static QuillstemCommandResponse failureResponse(const QByteArray &message,
                                                    const QString &errorDescription);

    bool operator==(const QuillstemCommandRequestMetadata &) const = default;
};

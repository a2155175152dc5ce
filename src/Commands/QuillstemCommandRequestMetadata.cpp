/*
 * Recovers what it can from a message that failed to decode as a request, so the failure answer
 * still carries the client's identifiers. decode reads only protocolVersion, id and invocationID,
 * each optional. failureResponse falls back to empty metadata when even that read fails, fills any
 * missing identifier from a fresh request, and chooses between an unsupported-protocol failure and
 * an invalid-request failure.
 */
#include "QuillstemCommandRequestMetadata.h"

#include "Commands/CommandJson.h"
#include "Commands/QuillstemCommandRequest.h"

using namespace Qt::StringLiterals;

JsonResult<QuillstemCommandRequestMetadata> QuillstemCommandRequestMetadata::decode(
        const QByteArray &message)
{
    const auto object = Json::parseObject(message);
    if (!object)
        return std::unexpected(object.error());
    CommandJsonReader read(*object);
    QuillstemCommandRequestMetadata metadata{
            .protocolVersion = read.optionalInteger(u"protocolVersion"_s),
            .id = read.optionalUuid(u"id"_s),
            .invocationID = read.optionalUuid(u"invocationID"_s),
    };
    return read.finish(std::move(metadata));
}

QuillstemCommandResponse QuillstemCommandRequestMetadata::failureResponse(
        const QByteArray &message, const QString &errorDescription)
{
    // A message that is not an object gives empty metadata, so both identifiers become fresh
    // random ones.
    const QuillstemCommandRequestMetadata metadata
            = decode(message).value_or(QuillstemCommandRequestMetadata{});
    const auto fresh = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    const QUuid requestID = metadata.id.value_or(fresh.id);
    const QUuid invocationID = metadata.invocationID.value_or(fresh.invocationID);

    const qint64 current = QuillstemCommandRequest::currentProtocolVersion;
    // The version is blamed only when it is present and differs. For example, version 3 gets
    // unsupported_protocol naming 4 and 3, while no version, or version 4, gets invalid_request
    // with the caller's description.
    if (metadata.protocolVersion && *metadata.protocolVersion != current) {
        return QuillstemCommandResponse::failure(
                requestID,
                invocationID,
                {.code = u"unsupported_protocol"_s,
                 .message = u"Quillstem supports command protocol %1, not %2."_s.arg(current).arg(
                         *metadata.protocolVersion),
                 .suggestions
                 = {u"Open Quillstem Settings > Agents and update or reinstall the managed command."_s}});
    }
    return QuillstemCommandResponse::failure(
            requestID, invocationID, {.code = u"invalid_request"_s, .message = errorDescription});
}

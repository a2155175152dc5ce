/*
 * Builds the wire form of a command response in three ways: a JSON object, one compact byte array,
 * or a pull-driven run of pieces that a caller drains one at a time. toJson writes the four
 * identifying keys every time and each optional record only when present, and fromJson reads the
 * same keys back. encode refuses any object holding a non-finite number and reports that number's
 * path. encodedPieces encodes everything but a long log text once, then puts the text's encoded
 * slices between the opening and closing quote of that field.
 */
#include "QuillstemCommandResponse.h"

#include "Commands/CommandJson.h"
#include "Commands/QuillstemCommandPiecesAhead.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Models/CompactJson.h"
#include "Models/JsonTextForms.h"
#include "Models/JsonWriting.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// An absent record leaves its key out entirely instead of writing a JSON null.
template<typename Record>
void insertRecord(QJsonObject &object, const QString &key, const std::optional<Record> &record)
{
    if (record)
        object.insert(key, record->toJson());
}

template<typename Record>
void insertRecords(QJsonObject &object,
                   const QString &key,
                   const std::optional<QList<Record>> &records)
{
    if (records)
        object.insert(key, CommandJson::array(*records));
}

// The walk names nothing on its way down: a path is put together only for the rare number
// that is found, from the innermost step outwards.
bool findNonFiniteNumber(const QJsonValue &value, QStringList &reversedPath);

// Depth-first search that stops at the first hit. Each enclosing level adds its own key after the
// recursive call returns, so the list grows from the innermost step outwards.
bool findNonFiniteNumber(const QJsonObject &object, QStringList &reversedPath)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (findNonFiniteNumber(it.value(), reversedPath)) {
            reversedPath.append(it.key());
            return true;
        }
    }
    return false;
}

bool findNonFiniteNumber(const QJsonValue &value, QStringList &reversedPath)
{
    switch (value.type()) {
    case QJsonValue::Double:
        // Only doubles can be non-finite. Strings, booleans and null end this branch of the
        // search.
        return !std::isfinite(value.toDouble());
    case QJsonValue::Object:
        return findNonFiniteNumber(value.toObject(), reversedPath);
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (qsizetype index = 0; index < array.size(); ++index) {
            if (findNonFiniteNumber(array.at(index), reversedPath)) {
                reversedPath.append(u"[%1]"_s.arg(index));
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// Log texts longer than this are encoded in slices of this many code units.
constexpr qsizetype textSliceSize = 64 * 1024;
// Log texts longer than this have their slices made on a thread of their own while the earlier
// ones are sent.
constexpr qsizetype piecesMadeAheadFrom = 16 * textSliceSize;

// Worked example: for {"log":{"rows":[1,NaN]}} the search leaves ["[1]","rows","log"]. Reading it
// backwards gives "log", then ".rows", then "[1]", so the path is log.rows[1].
std::optional<QString> firstNonFiniteNumber(const QJsonObject &object)
{
    QStringList reversedPath;
    if (!findNonFiniteNumber(object, reversedPath))
        return std::nullopt;
    QString path;
    for (auto step = reversedPath.crbegin(); step != reversedPath.crend(); ++step) {
        // A dot separates two key steps, but an index step such as "[1]" attaches directly to the
        // step before it.
        if (!path.isEmpty() && !step->startsWith(u'['))
            path.append(u'.');
        path.append(*step);
    }
    return path;
}

} // namespace

// The version is always the current protocol's, whatever version the request carried. The two
// identifiers are copied from the request so the client can match the answer to it.
QuillstemCommandResponse QuillstemCommandResponse::success(const QuillstemCommandRequest &request,
                                                           std::optional<QString> message)
{
    QuillstemCommandResponse response;
    response.protocolVersion = QuillstemCommandRequest::currentProtocolVersion;
    response.requestID = request.id;
    response.invocationID = request.invocationID;
    response.ok = true;
    response.message = std::move(message);
    return response;
}

QuillstemCommandResponse QuillstemCommandResponse::failure(const QUuid &requestID,
                                                           const QUuid &invocationID,
                                                           QuillstemCommandFailure failure)
{
    QuillstemCommandResponse response;
    response.protocolVersion = QuillstemCommandRequest::currentProtocolVersion;
    response.requestID = requestID;
    response.invocationID = invocationID;
    response.ok = false;
    response.error = std::move(failure);
    return response;
}

QJsonObject QuillstemCommandResponse::toJson() const
{
    // These four keys appear in every encoding. The keys that follow appear only when their
    // optional member holds a value.
    QJsonObject object{
            {u"protocolVersion"_s, protocolVersion},
            {u"requestID"_s, Json::formatUuid(requestID)},
            {u"invocationID"_s, Json::formatUuid(invocationID)},
            {u"ok"_s, ok},
    };
    if (event)
        object.insert(u"event"_s, toWireText(*event));
    Json::insertOptional(object, u"message"_s, message);
    insertRecord(object, u"error"_s, error);
    insertRecord(object, u"app"_s, app);
    insertRecords(object, u"configurations"_s, configurations);
    insertRecord(object, u"configuration"_s, configuration);
    insertRecord(object, u"discovery"_s, discovery);
    insertRecord(object, u"simulatorCatalog"_s, simulatorCatalog);
    insertRecord(object, u"simulatorResult"_s, simulatorResult);
    insertRecord(object, u"status"_s, status);
    Json::insertOptional(object, u"operationID"_s, operationID);
    insertRecord(object, u"log"_s, log);
    insertRecords(object, u"operations"_s, operations);
    insertRecord(object, u"operationRecord"_s, operationRecord);
    insertRecord(object, u"doctor"_s, doctor);
    insertRecord(object, u"diagnosis"_s, diagnosis);
    Json::insertOptional(object, u"trustConfirmationBypassed"_s, trustConfirmationBypassed);
    return object;
}

JsonResult<QuillstemCommandResponse> QuillstemCommandResponse::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandResponse response{
            .protocolVersion = read.integer(u"protocolVersion"_s),
            .requestID = read.uuid(u"requestID"_s),
            .invocationID = read.uuid(u"invocationID"_s),
            .event = read.optionalEnumeration(u"event"_s, &commandEventFromWireText),
            .ok = read.boolean(u"ok"_s),
            .message = read.optionalString(u"message"_s),
            .error = read.optionalRecord<QuillstemCommandFailure>(u"error"_s),
            .app = read.optionalRecord<QuillstemCommandAppInfo>(u"app"_s),
            .configurations
            = read.optionalRecordList<QuillstemCommandConfiguration>(u"configurations"_s),
            .configuration = read.optionalRecord<QuillstemCommandConfiguration>(u"configuration"_s),
            .discovery = read.optionalRecord<QuillstemCommandDiscovery>(u"discovery"_s),
            .simulatorCatalog
            = read.optionalRecord<QuillstemCommandSimulatorCatalog>(u"simulatorCatalog"_s),
            .simulatorResult
            = read.optionalRecord<QuillstemCommandSimulatorResult>(u"simulatorResult"_s),
            .status = read.optionalRecord<QuillstemCommandStatus>(u"status"_s),
            .operationID = read.optionalUuid(u"operationID"_s),
            .log = read.optionalRecord<QuillstemCommandLogChunk>(u"log"_s),
            .operations = read.optionalRecordList<QuillstemCommandOperationRecord>(u"operations"_s),
            .operationRecord
            = read.optionalRecord<QuillstemCommandOperationRecord>(u"operationRecord"_s),
            .doctor = read.optionalRecord<QuillstemCommandDoctor>(u"doctor"_s),
            .diagnosis = read.optionalRecord<QuillstemCommandDiagnosis>(u"diagnosis"_s),
            .trustConfirmationBypassed = read.optionalBoolean(u"trustConfirmationBypassed"_s),
    };
    return read.finish(std::move(response));
}

std::expected<QByteArray, QuillstemCommandEncodingError> QuillstemCommandResponse::encode() const
{
    const QJsonObject object = toJson();
    // The check runs before any bytes are produced, so a response with a NaN or infinity yields an
    // error naming the path and no partial output.
    if (auto path = firstNonFiniteNumber(object))
        return std::unexpected(QuillstemCommandEncodingError{
                QuillstemCommandEncodingError::Kind::nonFiniteNumber, *path});
    return Json::toCompactJson(object);
}

std::expected<QuillstemCommandResponse::Pieces, QuillstemCommandEncodingError>
QuillstemCommandResponse::encodedPieces() const
{
    // The text's encoded pieces in order; none once all were given.
    using TextPieces = std::function<std::optional<QByteArray>()>;
    // The returned Pieces holds this through a shared pointer, so every copy of that function
    // advances the same head, text and tail progress.
    struct Slices
    {
        QByteArray head;
        TextPieces text;
        QByteArray tail;
        bool headGiven = false;
        bool tailGiven = false;
    };
    // Fallback that encodes everything at once. Its first call returns the whole byte array;
    // std::exchange flips given, so every later call returns an empty array, which marks the end.
    const auto whole = [this]() -> std::expected<Pieces, QuillstemCommandEncodingError> {
        auto encoded = encode();
        if (!encoded)
            return std::unexpected(encoded.error());
        return Pieces([encoded = *std::move(encoded), given = false]() mutable {
            return std::exchange(given, true) ? QByteArray() : std::move(encoded);
        });
    };
    TextPieces text;
    // A file-backed text is sliced only when it exceeds 65,536 code units. Shorter texts go
    // through the whole encoding below.
    if (log && log->fileText && log->fileText->size() > textSliceSize) {
        text = [file = *log->fileText,
                position = qint64(0),
                lineFeed = log->fileText->addsLineFeed()]() mutable -> std::optional<QByteArray> {
            // Once the file is exhausted, one encoded line feed is given if the text asks for one,
            // and after that nullopt ends the text. The loop ends only when position reaches the
            // file's size.
            if (position >= file.size()) {
                if (std::exchange(lineFeed, false))
                    return Json::compactStringContent(u"\n");
                return std::nullopt;
            }
            return Json::compactStringContent(file.next(position, textSliceSize));
        };
    } else if (log && !log->fileText
               && (log->textPart ? log->textPart->length() : log->text.size()) > textSliceSize) {
        // The text, or the stretch of the live log that stands for it.
        const QuillstemCommandLogTextPart part = log->textPart
                ? *log->textPart
                : QuillstemCommandLogTextPart{.held = log->text, .size = log->text.size()};
        text = [held = part.held,
                next = part.from,
                end = part.from + part.size,
                lineFeed = part.addsLineFeed]() mutable -> std::optional<QByteArray> {
            if (next >= end) {
                if (std::exchange(lineFeed, false))
                    return Json::compactStringContent(u"\n");
                return std::nullopt;
            }
            // Example: a slice of 65,536 units whose last unit is a high surrogate followed by a
            // low one grows to 65,537, so no pair is split across two separately encoded pieces.
            qsizetype length = std::min(textSliceSize, end - next);
            // A surrogate pair stays in one slice.
            if (next + length < end && held.at(next + length - 1).isHighSurrogate()
                && held.at(next + length).isLowSurrogate())
                ++length;
            const QByteArray piece
                    = Json::compactStringContent(QStringView(held).sliced(next, length));
            next += length;
            // The held text is released as soon as its last slice is made, so this generator does
            // not keep it alive while the tail is still being sent.
            if (next >= end)
                held = QString();
            return piece;
        };
    } else {
        return whole();
    }
    // Above 16 slices (1,048,576 code units), for example a 2 MiB text, the slices are produced
    // ahead on their own thread. Shorter texts are produced on demand on the calling thread.
    if (log->fileText ? log->fileText->size() > piecesMadeAheadFrom
                      : (log->textPart ? log->textPart->length() : log->text.size())
                        > piecesMadeAheadFrom)
        text = QuillstemCommandPiecesAhead::madeAhead(std::move(text));
    // The envelope is encoded with a stand-in for the text; the text is then written in slices
    // where the stand-in stands.
    QuillstemCommandResponse envelope = *this;
    // A fresh UUID in 32-hex-digit form needs no JSON escaping. Clearing fileText and textPart
    // makes encode write exactly that short text as the log's text.
    const QString standIn = QUuid::createUuid().toString(QUuid::Id128);
    envelope.log->text = standIn;
    envelope.log->fileText.reset();
    envelope.log->textPart.reset();
    const auto encoded = envelope.encode();
    if (!encoded)
        return std::unexpected(encoded.error());
    const QByteArray quoted = '"' + standIn.toLatin1() + '"';
    const qsizetype at = encoded->indexOf(quoted);
    // Splitting is only unambiguous when the quoted UUID occurs exactly once in the encoding. If
    // it is absent or repeated, the response is encoded whole instead.
    if (at < 0 || encoded->indexOf(quoted, at + 1) >= 0)
        return whole();
    auto slices = std::make_shared<Slices>(Slices{
            encoded->first(at + 1), std::move(text), encoded->sliced(at + quoted.size() - 1)});
    // Pieces come in order: the head, the text's non-empty pieces, the tail, and then empty arrays
    // forever. The empty array is how callers learn the answer has ended.
    return Pieces([slices]() -> QByteArray {
        Slices &s = *slices;
        if (!std::exchange(s.headGiven, true))
            return std::exchange(s.head, QByteArray());
        if (s.text) {
            // A piece that encodes to nothing is not the end: the end is the tail.
            while (std::optional<QByteArray> piece = s.text()) {
                if (!piece->isEmpty())
                    return *std::move(piece);
            }
            // Dropping the generator keeps it from being called again after it returned nullopt,
            // and frees whatever it captured.
            s.text = nullptr;
        }
        if (!std::exchange(s.tailGiven, true))
            return std::exchange(s.tail, QByteArray());
        return {};
    });
}

// Example: 150 configurations plus 60 operations give 210. Catalog and discovery lists are added
// item by item in the same way.
qsizetype QuillstemCommandResponse::listedEntryCount() const
{
    qsizetype count = 0;
    if (configurations)
        count += configurations->size();
    if (operations)
        count += operations->size();
    if (simulatorCatalog)
        count += simulatorCatalog->devices.size() + simulatorCatalog->runtimes.size()
                + simulatorCatalog->deviceTypes.size();
    if (discovery)
        count += discovery->xcodes.size() + discovery->containers.size()
                + discovery->destinations.size();
    return count;
}

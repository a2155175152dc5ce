#pragma once

#include "Commands/QuillstemCommandAppInfo.h"
#include "Commands/QuillstemCommandConfiguration.h"
#include "Commands/QuillstemCommandDiagnosis.h"
#include "Commands/QuillstemCommandDiscovery.h"
#include "Commands/QuillstemCommandDoctor.h"
#include "Commands/QuillstemCommandEncodingError.h"
#include "Commands/QuillstemCommandEvent.h"
#include "Commands/QuillstemCommandFailure.h"
#include "Commands/QuillstemCommandLogChunk.h"
#include "Commands/QuillstemCommandOperationRecord.h"
#include "Commands/QuillstemCommandSimulatorCatalog.h"
#include "Commands/QuillstemCommandSimulatorResult.h"
#include "Commands/QuillstemCommandStatus.h"
#include "Models/JsonDecodingError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>

struct QuillstemCommandRequest;

// The one answer to one request: identifiers tying it to the request, ok, and either a message
// with the command's payload or a failure. Every response the application writes has version 4
// and no event; a failure carries "error" and nothing else besides the identifiers.
struct QuillstemCommandResponse
{
    qint64 protocolVersion = 4;
    QUuid requestID;
    QUuid invocationID;
    std::optional<QuillstemCommandEvent> event;
    bool ok = false;
    std::optional<QString> message;
    std::optional<QuillstemCommandFailure> error;
    std::optional<QuillstemCommandAppInfo> app;
    std::optional<QList<QuillstemCommandConfiguration>> configurations;
    std::optional<QuillstemCommandConfiguration> configuration;
    std::optional<QuillstemCommandDiscovery> discovery;
    std::optional<QuillstemCommandSimulatorCatalog> simulatorCatalog;
    std::optional<QuillstemCommandSimulatorResult> simulatorResult;
    std::optional<QuillstemCommandStatus> status;
    std::optional<QUuid> operationID;
    std::optional<QuillstemCommandLogChunk> log;
    std::optional<QList<QuillstemCommandOperationRecord>> operations;
    std::optional<QuillstemCommandOperationRecord> operationRecord;
    std::optional<QuillstemCommandDoctor> doctor;
    std::optional<QuillstemCommandDiagnosis> diagnosis;
    std::optional<bool> trustConfirmationBypassed;

    // The start of every successful answer: the request's identifiers, ok, the message if any.
    static QuillstemCommandResponse success(const QuillstemCommandRequest &request,
                                            std::optional<QString> message = std::nullopt);
    // The failure shape shared by the server, the command service and the coordinator.
    static QuillstemCommandResponse failure(const QUuid &requestID,
                                            const QUuid &invocationID,
                                            QuillstemCommandFailure failure);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandResponse> fromJson(const QJsonObject &object);

    // The wire form: compact UTF-8, keys sorted at every depth, every "/" written as "\/",
    // no line feed (the server appends one).
    [[nodiscard]] std::expected<QByteArray, QuillstemCommandEncodingError> encode() const;
    // The same bytes in pieces, made one at a time as the server sends them: a long log text
    // is encoded a slice at a time, so its first bytes leave at once, no thread encodes it whole
    // in one go and no second copy of it is ever whole. Each call gives the next piece, an empty
    // one once all were given. A number that cannot be written fails before any piece.
    using Pieces = std::function<QByteArray()>;
    [[nodiscard]] std::expected<Pieces, QuillstemCommandEncodingError> encodedPieces() const;
    // Entries in its lists (configurations, simulators, operations, discovered items): at
    // thousands, encoding the answer is worth a worker thread.
    qsizetype listedEntryCount() const;

    bool operator==(const QuillstemCommandResponse &) const = default;
};

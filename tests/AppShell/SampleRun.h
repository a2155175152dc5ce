#pragma once

#include "Commands/QuillstemCommandName.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "SocketRoundTrip.h"
#include "support/CoroutineTest.h"
#include "support/StandinRoot.h"

#include <QString>
#include <QUuid>

#include <optional>

// The stand-in's sample project run through the socket of a running application.
namespace SampleRun {

// Asks the application answering on `socketPath` for a configuration of the root's sample
// project, for an iPhone simulator unless another destination is named.
inline std::optional<QuillstemCommandResponse> createConfiguration(const StandinRoot &root,
                                                                   const QString &socketPath,
                                                                   const QString &name,
                                                                   const QString &destination
                                                                   = QStringLiteral("iPhone 16"))
{
    QuillstemCommandRequest create
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
    create.projectPath = root.sampleProjectPath();
    create.destinationReference = destination;
    create.configurationName = name;
    return SocketRoundTrip::request(socketPath, create);
}

// Whether the application answering on `socketPath` says its operation runs.
inline bool isRunning(const QString &socketPath)
{
    const auto status = SocketRoundTrip::request(
            socketPath, QuillstemCommandRequest::forCommand(QuillstemCommandName::status));
    return status && status->status && status->status->activity == QStringLiteral("running");
}

// Creates a configuration of the sample ("Sample") for `destination` and starts a run of it; its
// operation, or nothing when either step failed.
inline std::optional<QUuid> startRun(const StandinRoot &root,
                                     const QString &socketPath,
                                     const QString &destination = QStringLiteral("iPhone 16"))
{
    const auto created
            = createConfiguration(root, socketPath, QStringLiteral("Sample"), destination);
    if (!created || !created->ok)
        return std::nullopt;
    QuillstemCommandRequest start
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
    start.operation = QuillstemRequestedOperation::run;
    const auto started = SocketRoundTrip::request(socketPath, start);
    if (!started || !started->ok || !started->operationID) {
        qWarning("start failed: %s",
                 started && started->error ? qPrintable(started->error->message) : "no answer");
        return std::nullopt;
    }
    return started->operationID;
}

// The same, returning once the app runs; nothing when any step failed.
inline std::optional<QUuid> start(const StandinRoot &root,
                                  const QString &socketPath,
                                  const QString &destination = QStringLiteral("iPhone 16"))
{
    const std::optional<QUuid> operation = startRun(root, socketPath, destination);
    // Built, installed and launched: the sample app runs until stopped.
    if (!operation || !QuillstemTest::waitUntil([&] { return isRunning(socketPath); }))
        return std::nullopt;
    return operation;
}

} // namespace SampleRun

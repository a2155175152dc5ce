#pragma once

#include "Commands/CommandClient.h"
#include "Commands/QuillstemCommandServer.h"
#include "Models/CompactJson.h"
#include "ServiceFixture.h"

#include <optional>

// A real command server over the fixture's service; every request is one connection.
class SocketChannel
{
public:
    explicit SocketChannel(ServiceFixture &f)
        : m_path(f.folder.filePath(QStringLiteral("q.sock")))
        , m_server(m_path,
                   [service = f.service.get()](QuillstemCommandRequest request,
                                               std::stop_token callerLeft) {
                       return service->handle(std::move(request), std::move(callerLeft));
                   })
    { }

    QuillstemCommandServer &server() { return m_server; }

    // The answer's bytes as the server wrote them: one line of JSON.
    std::optional<QByteArray> askRaw(const QuillstemCommandRequest &request) const
    {
        return exchange(m_path, Json::toCompactJson(request.toJson()) + '\n');
    }
    // The answer to bytes written as they are, as a client that is not ours would write them.
    std::optional<QByteArray> exchangeBytes(const QByteArray &bytes) const
    {
        return exchange(m_path, bytes);
    }

    // The answer, or a failure coded "no_answer" or "wrong_request" when none came back for it.
    QuillstemCommandResponse ask(const QuillstemCommandRequest &request) const
    {
        const std::optional<QuillstemCommandResponse> response = responseOf(askRaw(request));
        const auto failure = [&](const char *code) {
            return QuillstemCommandResponse::failure(
                    request.id,
                    request.invocationID,
                    QuillstemCommandFailure{QString::fromLatin1(code), {}, {}, {}});
        };
        if (!response)
            return failure("no_answer");
        if (response->requestID != request.id)
            return failure("wrong_request");
        return *response;
    }

private:
    QString m_path;
    QuillstemCommandServer m_server;
};

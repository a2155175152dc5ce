#include "CliRunner.h"

#include "CliApplicationStarter.h"
#include "CliExitStatus.h"
#include "CliFailurePrinter.h"
#include "CliPrinter.h"
#include "CliUsage.h"
#include "Commands/QuillstemCommandResponse.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <thread>

namespace {

// How long Quillstem gets to come up when the tool starts it.
constexpr std::chrono::seconds launchLimit{30};
// How often `operation wait` asks.
constexpr std::chrono::milliseconds waitInterval{250};

QuillstemCommandRequest followUp(const QuillstemCommandRequest &from, QuillstemCommandName command)
{
    QuillstemCommandRequest request = QuillstemCommandRequest::forCommand(command);
    request.invocationID = from.invocationID;
    return request;
}

} // namespace

CliRunner::CliRunner(Context context)
    : m_context(std::move(context))
    , m_connection(m_context.socketPath)
{ }

void CliRunner::print(FILE *stream, const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8() + (text.endsWith(QLatin1Char('\n')) ? "" : "\n");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int CliRunner::run(const CliInvocation &invocation)
{
    switch (invocation.action) {
    case CliInvocation::Action::help:
        print(m_context.output, CliUsage::helpFor(invocation.helpTopic));
        return CliExitStatus::success;
    case CliInvocation::Action::wait:
        return waitForOperation(invocation);
    case CliInvocation::Action::request:
        break;
    }
    const auto answer = exchange(invocation.request, invocation.launchesApplication);
    if (!answer)
        return answer.error();
    return finish(invocation, *answer);
}

std::expected<CliRunner::Answer, int> CliRunner::exchange(const QuillstemCommandRequest &request,
                                                          bool launch)
{
    const QByteArray line = QJsonDocument(request.toJson()).toJson(QJsonDocument::Compact) + '\n';
    auto sent = m_connection.send(line);
    if (!sent && sent.error().kind == CliConnection::Error::Kind::unreachable && launch
        && !m_triedLaunch) {
        m_triedLaunch = true;
        const CliApplicationStarter starter(m_context.toolPath, m_context.environment);
        if (const auto started = starter.start(m_context.socketPath, launchLimit); !started) {
            print(m_context.errors, QStringLiteral("quillstem: ") + started.error());
            return std::unexpected(CliExitStatus::unreachable);
        }
        sent = m_connection.send(line);
    }
    if (!sent) {
        QString message = QStringLiteral("quillstem: ") + sent.error().message;
        if (sent.error().kind == CliConnection::Error::Kind::unreachable)
            message += launch ? QStringLiteral(" Is Quillstem running?")
                              : QStringLiteral(" Start Quillstem, or leave out --no-launch.");
        print(m_context.errors, message);
        return std::unexpected(CliExitStatus::unreachable);
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*sent, &parseError);
    auto response = document.isObject()
            ? QuillstemCommandResponse::fromJson(document.object())
            : JsonResult<QuillstemCommandResponse>(std::unexpected(JsonDecodingError{
                    JsonDecodingError::Kind::notJson, QString(), parseError.errorString()}));
    if (!response) {
        print(m_context.errors,
              QStringLiteral("quillstem: the answer could not be read: ")
                      + response.error().description());
        return std::unexpected(CliExitStatus::protocol);
    }
    return Answer{*sent, *response};
}

int CliRunner::finish(const CliInvocation &invocation, const Answer &answer)
{
    const QuillstemCommandResponse &response = answer.response;
    if (invocation.json)
        print(m_context.output, QString::fromUtf8(answer.line));
    if (!response.ok) {
        const QuillstemCommandFailure failure = response.error.value_or(
                QuillstemCommandFailure{QStringLiteral("command_failed"),
                                        QStringLiteral("Quillstem reported a failure."),
                                        {},
                                        {}});
        if (!invocation.json)
            print(m_context.errors, CliPrinter::failure(failure));
        return CliExitStatus::forFailureCode(failure.code);
    }
    if (!invocation.json) {
        print(m_context.output, CliPrinter::success(invocation.request, response));
        if (response.operationRecord && response.operationRecord->outcome
            && *response.operationRecord->outcome == QuillstemCommandOutcome::failed) {
            print(m_context.output, CliFailurePrinter::explanation(*response.operationRecord));
            printErrorLines(invocation.request, response.operationRecord->operation.id);
        }
    }
    return CliExitStatus::success;
}

void CliRunner::printErrorLines(const QuillstemCommandRequest &from, const QUuid &operationID)
{
    QuillstemCommandRequest request = followUp(from, QuillstemCommandName::readLog);
    request.logOperationID = operationID;
    request.logErrorsOnly = true;
    const auto answer = exchange(request, false);
    if (!answer || !answer->response.ok || !answer->response.log)
        return;
    const QString text = answer->response.log->text.trimmed();
    if (!text.isEmpty())
        print(m_context.output, QStringLiteral("Errors:\n") + text);
}

int CliRunner::waitForOperation(const CliInvocation &invocation)
{
    const CliOperationWait &wait = *invocation.wait;
    const auto started = std::chrono::steady_clock::now();
    const bool showsProgress = m_context.errorsIsTerminal || !invocation.json;
    QString lastProgress;
    bool launch = invocation.launchesApplication;
    while (true) {
        QuillstemCommandRequest request
                = followUp(invocation.request, QuillstemCommandName::showOperation);
        request.operationID = wait.operationID;
        const auto answer = exchange(request, launch);
        launch = false;
        if (!answer)
            return answer.error();
        const QuillstemCommandResponse &response = answer->response;
        if (!response.ok || !response.operationRecord) {
            if (m_context.errorsIsTerminal && !lastProgress.isEmpty())
                print(m_context.errors, QString());
            CliInvocation shown = invocation;
            shown.request = request;
            return finish(shown, *answer);
        }
        const QuillstemCommandOperationRecord &record = *response.operationRecord;
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::steady_clock::now() - started);
        const bool ended = record.outcome.has_value();
        if (showsProgress) {
            const QString line = CliPrinter::progress(record, elapsed.count());
            if (m_context.errorsIsTerminal) {
                // Updated in place: carriage return, the line, erase to its end.
                const QByteArray bytes = "\r" + line.toUtf8() + "\x1b[K";
                std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_context.errors);
                std::fflush(m_context.errors);
                lastProgress = line;
            } else if (CliPrinter::headline(record) != lastProgress) {
                lastProgress = CliPrinter::headline(record);
                print(m_context.errors, line);
            }
        }
        if (CliMilestones::isReached(wait.until, record.state, ended)) {
            if (m_context.errorsIsTerminal && showsProgress)
                std::fputs("\n", m_context.errors);
            CliInvocation shown = invocation;
            shown.request = request;
            const int status = finish(shown, *answer);
            if (status != CliExitStatus::success)
                return status;
            // The milestone was passed because the operation ended short of it, or it failed.
            if (record.outcome == QuillstemCommandOutcome::failed)
                return CliExitStatus::commandFailed;
            if (ended && wait.until != CliMilestone::exited
                && record.state != QLatin1String("running"))
                return record.outcome == QuillstemCommandOutcome::succeeded
                                && record.operation.kind == QuillstemRequestedOperation::build
                        ? CliExitStatus::success
                        : CliExitStatus::commandFailed;
            return CliExitStatus::success;
        }
        if (wait.timeout && elapsed >= *wait.timeout) {
            if (m_context.errorsIsTerminal && showsProgress)
                std::fputs("\n", m_context.errors);
            print(m_context.errors,
                  QStringLiteral("quillstem: the operation did not reach '%1' within %2 s.")
                          .arg(CliMilestones::names().at(int(wait.until)))
                          .arg(wait.timeout->count()));
            return CliExitStatus::timedOut;
        }
        std::this_thread::sleep_for(waitInterval);
    }
}

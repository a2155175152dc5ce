#include "CliRunner.h"

#include "CliAnswerOutline.h"
#include "CliApplicationStarter.h"
#include "CliBusyText.h"
#include "CliExitStatus.h"
#include "CliFailurePrinter.h"
#include "CliPrinter.h"
#include "CliUsage.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Models/ControlCharacters.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// How long Quillstem gets to come up when the tool starts it, unless the request's deadline comes
// first.
constexpr std::chrono::seconds launchLimit{30};
// How often `operation wait` asks.
constexpr std::chrono::milliseconds waitInterval{250};
// How much text is spelled out and written at a time.
constexpr qsizetype printedPiece = 1 << 20;

QuillstemCommandRequest followUp(const QuillstemCommandRequest &from, QuillstemCommandName command)
{
    QuillstemCommandRequest request = QuillstemCommandRequest::forCommand(command);
    request.invocationID = from.invocationID;
    return request;
}

JsonResult<QuillstemCommandResponse> parseResponse(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject())
        return std::unexpected(JsonDecodingError{
                JsonDecodingError::Kind::notJson, QString(), parseError.errorString()});
    return QuillstemCommandResponse::fromJson(document.object());
}

// The response of an answer line, read from its outline, and where the log's text stands in the
// line when it was left there. A long log (the one long text an answer has) stays in the line,
// checked but not decoded, until it is printed a piece at a time: decoded whole, 110 MB of log
// would be held twice more as text (two bytes a character) while the line is still there. Any
// other long string has the whole line read as it is. Without the line, long strings stay
// markers.
struct ReadAnswer
{
    QuillstemCommandResponse response;
    std::optional<CliAnswerOutline::Span> logInLine;
};

JsonResult<ReadAnswer> readAnswer(const CliAnswerOutline &outline, const QByteArray &line)
{
    const auto whole = [](JsonResult<QuillstemCommandResponse> read) -> JsonResult<ReadAnswer> {
        if (!read)
            return std::unexpected(read.error());
        return ReadAnswer{*std::move(read), std::nullopt};
    };
    auto response = parseResponse(outline.text());
    if (!response || outline.longStrings().isEmpty() || line.isEmpty())
        return whole(std::move(response));
    if (outline.longStrings().size() > 1 || !response->log
        || response->log->text != outline.marker(0))
        return whole(parseResponse(line));
    const CliAnswerOutline::Span span = outline.longStrings().constFirst();
    if (!CliAnswerOutline::decodeInPieces(QByteArrayView(line).sliced(span.start, span.size),
                                          printedPiece,
                                          [](QStringView) {}))
        return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::notJson,
                                                 QStringLiteral("log.text"),
                                                 QStringLiteral("not valid JSON text")});
    return ReadAnswer{*std::move(response), span};
}

} // namespace

CliRunner::CliRunner(Context context)
    : m_context(std::move(context))
    , m_connection(m_context.socketPath, m_context.user)
{ }

void CliRunner::print(FILE *stream, const QString &text)
{
    if (text.isEmpty())
        return;
    // Pieces end after a line feed where there is one, and never between a carriage return and
    // its line feed or inside a surrogate pair, so each is spelled out as the whole would be.
    const QStringView whole(text);
    for (qsizetype start = 0; start < whole.size();) {
        qsizetype end = std::min(whole.size(), start + printedPiece);
        if (end < whole.size()) {
            const qsizetype lineEnd = whole.sliced(start, end - start).lastIndexOf(u'\n');
            if (lineEnd >= 0)
                end = start + lineEnd + 1;
            while (end < whole.size()
                   && (whole.at(end - 1) == u'\r' || whole.at(end - 1).isHighSurrogate()))
                ++end;
        }
        // A server could send escape sequences that rewrite the terminal; they show as text.
        const QByteArray bytes
                = ControlCharacters::escapedKeepingLines(whole.sliced(start, end - start)).toUtf8();
        write(stream, bytes);
        start = end;
    }
    if (!text.endsWith(QLatin1Char('\n')))
        write(stream, "\n");
    flush(stream);
}

void CliRunner::printRaw(FILE *stream, QByteArrayView bytes)
{
    write(stream, bytes);
    write(stream, "\n");
    flush(stream);
}

void CliRunner::write(FILE *stream, QByteArrayView bytes)
{
    // An empty view has no data at all, which fwrite must not be handed.
    if (bytes.isEmpty())
        return;
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream);
    noteOutputError(stream);
}

void CliRunner::flush(FILE *stream)
{
    std::fflush(stream);
    noteOutputError(stream);
}

void CliRunner::noteOutputError(FILE *stream)
{
    // Right after the call that failed, errno still holds its reason.
    if (stream == m_context.output && m_outputError == 0 && std::ferror(stream))
        m_outputError = errno != 0 ? errno : EIO;
}

int CliRunner::run(const CliInvocation &invocation)
{
    const int status = carryOut(invocation);
    flush(m_context.output);
    if (m_outputError == 0)
        return status;
    // Said where it can be: a run started, its operation id lost, must not pass for a success.
    print(m_context.errors,
          QStringLiteral("quillstem: the answer could not be written to standard output: %1.")
                  .arg(QString::fromLocal8Bit(std::strerror(m_outputError))));
    return status == CliExitStatus::success ? CliExitStatus::outputFailed : status;
}

int CliRunner::carryOut(const CliInvocation &invocation)
{
    m_requestLimit = invocation.requestLimit;
    switch (invocation.action) {
    case CliInvocation::Action::help:
        print(m_context.output, CliUsage::helpFor(invocation.helpTopic));
        return CliExitStatus::success;
    case CliInvocation::Action::version:
        print(m_context.output,
              QStringLiteral("quillstem %1 (%2), command protocol %3")
                      .arg(QStringLiteral(QUILLSTEM_VERSION),
                           QStringLiteral(QUILLSTEM_BUILD_NUMBER))
                      .arg(invocation.request.protocolVersion));
        return CliExitStatus::success;
    case CliInvocation::Action::wait:
        return waitForOperation(invocation);
    case CliInvocation::Action::request:
        break;
    }
    const auto answer = exchange(invocation.request,
                                 invocation.launchesApplication,
                                 m_requestLimit,
                                 invocation.json ? LineUse::passedOn : LineUse::dropped);
    if (!answer)
        return report(answer.error());
    return finish(invocation, *answer);
}

int CliRunner::report(const Failure &failure)
{
    print(m_context.errors, QStringLiteral("quillstem: ") + failure.message);
    return failure.status;
}

std::expected<CliRunner::Answer, CliRunner::Failure> CliRunner::exchange(
        const QuillstemCommandRequest &request,
        bool launch,
        std::chrono::milliseconds limit,
        LineUse use)
{
    using Kind = CliConnection::Error::Kind;
    const QByteArray line = QJsonDocument(request.toJson()).toJson(QJsonDocument::Compact) + '\n';
    // One deadline for the whole request: starting Quillstem spends from it, never adds to it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(1),
                        std::chrono::ceil<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now()));
    };
    // The line is read from its outline: all of it but the contents of long strings.
    CliAnswerOutline outline;
    CliConnection::Receiver passOn;
    if (use == LineUse::passedOn)
        passOn = [this, &outline](QByteArrayView piece) {
            write(m_context.output, piece);
            outline.add(piece);
        };
    auto sent = m_connection.send(line, limit, passOn);
    if (!sent && sent.error().kind == Kind::unreachable && launch && !m_triedLaunch) {
        m_triedLaunch = true;
        const CliApplicationStarter starter(m_context.toolPath, m_context.environment);
        const auto started = starter.start(
                m_context.socketPath, std::min<std::chrono::milliseconds>(launchLimit, left()));
        if (!started)
            return std::unexpected(Failure{CliExitStatus::unreachable, started.error()});
        sent = m_connection.send(line, left(), passOn);
    }
    if (!sent) {
        const CliConnection::Error &error = sent.error();
        switch (error.kind) {
        case Kind::unreachable:
            return std::unexpected(
                    Failure{CliExitStatus::unreachable,
                            error.message
                                    + (launch ? QStringLiteral(" Is Quillstem running?")
                                              : QStringLiteral(" Start Quillstem, or leave out "
                                                               "--no-launch."))});
        case Kind::broken:
            return std::unexpected(Failure{CliExitStatus::unreachable, error.message});
        case Kind::timedOut:
            return std::unexpected(Failure{CliExitStatus::unreachable, error.message, true});
        case Kind::stranger:
        case Kind::unreadable:
            return std::unexpected(Failure{CliExitStatus::protocol, error.message});
        }
    }
    if (use == LineUse::passedOn)
        printRaw(m_context.output, {});
    QByteArray answerLine;
    if (use != LineUse::passedOn) {
        answerLine = std::move(*sent);
        outline.add(answerLine);
    }
    auto read = readAnswer(outline, answerLine);
    // A log's text left in the line is read from there when it is printed.
    if (use != LineUse::kept && !(read && read->logInLine))
        answerLine = QByteArray();
    if (!read)
        return std::unexpected(Failure{CliExitStatus::protocol,
                                       QStringLiteral("the answer could not be read: ")
                                               + read.error().description()});
    return Answer{std::move(answerLine), std::move(read->response), read->logInLine};
}

QString CliRunner::logText(const Answer &answer)
{
    if (!answer.response.log)
        return {};
    if (!answer.logInLine)
        return answer.response.log->text;
    return CliAnswerOutline::decoded(
                   QByteArrayView(answer.line)
                           .sliced(answer.logInLine->start, answer.logInLine->size))
            .value_or(QString());
}

void CliRunner::printLog(FILE *stream, QByteArrayView written)
{
    // Printed as print() prints the text a log answer gives a person: a text that ends with an
    // empty line loses one line feed, one without a line feed at its end gets one. Its pieces go
    // out whole lines at a time, and never between a carriage return and its line feed.
    QString held;
    bool lastWrittenIsLineFeed = false;
    const auto put = [&](QStringView text) {
        if (text.isEmpty())
            return;
        write(stream, ControlCharacters::escapedKeepingLines(text).toUtf8());
        lastWrittenIsLineFeed = text.back() == u'\n';
    };
    const bool decoded
            = CliAnswerOutline::decodeInPieces(written, printedPiece, [&](QStringView piece) {
                  held.append(piece);
                  const qsizetype lineFeed = held.lastIndexOf(u'\n');
                  qsizetype kept = 0;
                  if (lineFeed < 0) {
                      if (held.size() < printedPiece)
                          return;
                      kept = held.endsWith(u'\r') ? 1 : 0;
                  } else if (lineFeed + 1 < held.size()) {
                      kept = held.size() - lineFeed - 1;
                  } else {
                      // The last line feed so far may end the text: it waits.
                      kept = lineFeed > 0 && held.at(lineFeed - 1) == u'\r' ? 2 : 1;
                  }
                  put(QStringView(held).first(held.size() - kept));
                  held.remove(0, held.size() - kept);
              });
    Q_UNUSED(decoded); // checked when the answer was read
    if (held == QLatin1String("\n") && lastWrittenIsLineFeed)
        held.clear();
    else if (!held.isEmpty() && !held.endsWith(u'\n'))
        held.append(u'\n');
    put(held);
    flush(stream);
}

int CliRunner::finish(const CliInvocation &invocation, const Answer &answer)
{
    const QuillstemCommandResponse &response = answer.response;
    // Under --json a line passed on as it arrived has been printed already.
    if (invocation.json && !answer.line.isEmpty())
        printRaw(m_context.output, answer.line);
    if (!response.ok) {
        const QuillstemCommandFailure failure = response.error.value_or(
                QuillstemCommandFailure{QStringLiteral("command_failed"),
                                        QStringLiteral("Quillstem reported a failure."),
                                        {},
                                        {}});
        if (!invocation.json) {
            print(m_context.errors, CliPrinter::failure(failure));
            if (failure.code == QLatin1String("busy"))
                printBusyHolder(invocation.request);
        }
        return CliExitStatus::forFailureCode(failure.code);
    }
    if (!invocation.json) {
        if (answer.logInLine && invocation.request.command == QuillstemCommandName::readLog
            && !response.log->summary)
            printLog(m_context.output,
                     QByteArrayView(answer.line)
                             .sliced(answer.logInLine->start, answer.logInLine->size));
        else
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
    const auto answer = exchange(request, false, m_requestLimit);
    if (!answer || !answer->response.ok || !answer->response.log)
        return;
    const QString text = logText(*answer).trimmed();
    if (!text.isEmpty())
        print(m_context.output, QStringLiteral("Errors:\n") + text);
}

void CliRunner::printBusyHolder(const QuillstemCommandRequest &from)
{
    // The refusal names no operation; the status does, if it has not ended meanwhile.
    QuillstemCommandRequest request = followUp(from, QuillstemCommandName::status);
    request.activeStatusOnly = true;
    const auto answer = exchange(request, false, m_requestLimit);
    if (!answer || !answer->response.ok || !answer->response.status)
        return;
    print(m_context.errors, CliBusyText::holder(*answer->response.status));
}

int CliRunner::waitForOperation(const CliInvocation &invocation)
{
    const CliOperationWait &wait = *invocation.wait;
    const auto started = std::chrono::steady_clock::now();
    // Under --json the output is for a program: the answer line alone, no progress drawn.
    const bool showsProgress = !invocation.json;
    QString lastProgress;
    bool launch = invocation.launchesApplication;
    const auto ranOut = [&] {
        if (m_context.errorsIsTerminal && showsProgress)
            std::fputs("\n", m_context.errors);
        print(m_context.errors,
              QStringLiteral("quillstem: the operation did not reach '%1' within %2 s.")
                      .arg(CliMilestones::names().at(int(wait.until)))
                      .arg(wait.timeout->count()));
        return CliExitStatus::timedOut;
    };
    while (true) {
        QuillstemCommandRequest request
                = followUp(invocation.request, QuillstemCommandName::showOperation);
        request.operationID = wait.operationID;
        // Each poll has the request deadline, cut short by the end of the wait.
        auto limit = m_requestLimit;
        if (wait.timeout)
            limit = std::min(
                    limit,
                    std::max(std::chrono::milliseconds(1),
                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                     started + *wait.timeout - std::chrono::steady_clock::now())));
        const auto answer = exchange(
                request, launch, limit, invocation.json ? LineUse::kept : LineUse::dropped);
        launch = false;
        if (!answer) {
            if (answer.error().timedOut && limit < m_requestLimit)
                return ranOut();
            if (m_context.errorsIsTerminal && !lastProgress.isEmpty())
                std::fputs("\n", m_context.errors);
            return report(answer.error());
        }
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
            // One line whatever the answer holds, or the next one could not replace it.
            const QString line
                    = ControlCharacters::escaped(CliPrinter::progress(record, elapsed.count()));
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
        if (wait.timeout && elapsed >= *wait.timeout)
            return ranOut();
        std::this_thread::sleep_for(waitInterval);
    }
}

#pragma once

#include "CliAnswerOutline.h"
#include "CliConnection.h"
#include "CliInvocation.h"
#include "Commands/QuillstemCommandResponse.h"

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <cstdio>
#include <expected>
#include <optional>

#include <sys/types.h>

// Carries out one invocation: sends its request (starting Quillstem first when nothing answers
// and the invocation allows it), prints the answer, and tells the status to exit with.
class CliRunner
{
public:
    struct Context
    {
        QString toolPath; // this executable, to find the application beside it
        QString socketPath;
        QProcessEnvironment environment;
        uid_t user = 0; // the only user whose server is trusted
        FILE *output = stdout;
        FILE *errors = stderr;
        bool errorsIsTerminal = false;
    };

    explicit CliRunner(Context context);

    // The command's status, or outputFailed when a successful answer could not be written out:
    // a failure's own status tells more, and either way standard error says the output failed.
    int run(const CliInvocation &invocation);

private:
    int carryOut(const CliInvocation &invocation);
    // Written to `stream`; a failure to write the output is remembered with its reason.
    void write(FILE *stream, QByteArrayView bytes);
    void flush(FILE *stream);
    void noteOutputError(FILE *stream);
    struct Answer
    {
        QByteArray line;
        QuillstemCommandResponse response;
        // Where the log's text stands in the line, when it was left there to be decoded only as
        // it is printed; the response's text is then a marker.
        std::optional<CliAnswerOutline::Span> logInLine;
    };
    // Why no answer came: the status to exit with and the sentence that says so.
    struct Failure
    {
        int status;
        QString message;
        bool timedOut = false; // something listens but did not answer in time
    };
    // What becomes of the answer line besides its reading.
    enum class LineUse {
        dropped, // freed once read: only the response is needed
        kept, // kept in the answer, to be printed as received
        passedOn, // written to the output as it arrives, never held whole
    };
    // The answer within `limit`, or why none came; prints nothing but a line passed on.
    std::expected<Answer, Failure> exchange(const QuillstemCommandRequest &request,
                                            bool launch,
                                            std::chrono::milliseconds limit,
                                            LineUse use = LineUse::dropped);
    int report(const Failure &failure);
    int finish(const CliInvocation &invocation, const Answer &answer);
    int waitForOperation(const CliInvocation &invocation);
    // After a failed build: the log's error lines, as errors come first.
    void printErrorLines(const QuillstemCommandRequest &from, const QUuid &operationID);
    // After a busy refusal: whose operation holds Quillstem, and how to wait for it.
    void printBusyHolder(const QuillstemCommandRequest &from);
    // Text from an answer goes out with its control characters spelled out, its lines kept,
    // a piece at a time: a long log is not copied whole to be printed.
    void print(FILE *stream, const QString &text);
    // A log's text as written in its answer line, decoded and printed a piece at a time.
    void printLog(FILE *stream, QByteArrayView written);
    // The log's text of an answer, decoded from the line when it was left there.
    static QString logText(const Answer &answer);
    // Written exactly as it is, ended with a line feed.
    void printRaw(FILE *stream, QByteArrayView bytes);

    Context m_context;
    CliConnection m_connection;
    std::chrono::milliseconds m_requestLimit = CliInvocation::defaultRequestLimit;
    bool m_triedLaunch = false;
    // Why the output could not be written, the first time it could not.
    int m_outputError = 0;
};

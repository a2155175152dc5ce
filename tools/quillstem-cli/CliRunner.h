#pragma once

#include "CliConnection.h"
#include "CliInvocation.h"
#include "Commands/QuillstemCommandResponse.h"

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <cstdio>
#include <expected>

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

    int run(const CliInvocation &invocation);

private:
    struct Answer
    {
        QByteArray line;
        QuillstemCommandResponse response;
    };
    // Why no answer came: the status to exit with and the sentence that says so.
    struct Failure
    {
        int status;
        QString message;
        bool timedOut = false; // something listens but did not answer in time
    };
    // The answer within `limit`, or why none came; prints nothing.
    std::expected<Answer, Failure> exchange(const QuillstemCommandRequest &request,
                                            bool launch,
                                            std::chrono::milliseconds limit);
    int report(const Failure &failure);
    int finish(const CliInvocation &invocation, const Answer &answer);
    int waitForOperation(const CliInvocation &invocation);
    // After a failed build: the log's error lines, as errors come first.
    void printErrorLines(const QuillstemCommandRequest &from, const QUuid &operationID);
    // After a busy refusal: whose operation holds Quillstem, and how to wait for it.
    void printBusyHolder(const QuillstemCommandRequest &from);
    // Text from an answer goes out with its control characters spelled out, its lines kept.
    void print(FILE *stream, const QString &text);
    // Written exactly as it came (the answer line under --json).
    void printRaw(FILE *stream, const QString &text);

    Context m_context;
    CliConnection m_connection;
    std::chrono::milliseconds m_requestLimit = CliInvocation::defaultRequestLimit;
    bool m_triedLaunch = false;
};

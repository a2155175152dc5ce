#pragma once

#include "CliConnection.h"
#include "CliInvocation.h"
#include "Commands/QuillstemCommandResponse.h"

#include <QProcessEnvironment>
#include <QString>

#include <cstdio>
#include <expected>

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
    // The answer, or the exit status after the problem has been reported.
    std::expected<Answer, int> exchange(const QuillstemCommandRequest &request, bool launch);
    int finish(const CliInvocation &invocation, const Answer &answer);
    int waitForOperation(const CliInvocation &invocation);
    // After a failed build: the log's error lines, as errors come first.
    void printErrorLines(const QuillstemCommandRequest &from, const QUuid &operationID);
    void print(FILE *stream, const QString &text);

    Context m_context;
    CliConnection m_connection;
    bool m_triedLaunch = false;
};

#pragma once

#include <QString>
#include <QStringList>

namespace PrivateFiles {
struct WriteError;
}

// The command service's refusal: the protocol's error code, one sentence and the next steps.
// Every handler and resolver of the service fails with one; it leaves the service only as the
// failure record of a response.
struct ServiceError
{
    QString code;
    QString message;
    QStringList suggestions;

    // Any other component's failure: "command_failed" with that error's own sentence.
    static ServiceError commandFailed(QString description);
    template<typename Error>
    static ServiceError from(const Error &error)
    {
        return commandFailed(error.description());
    }

    static ServiceError invalidArguments(QString message);
    // A change that took effect but that its file does not hold yet: "command_failed" with why,
    // and that it is written with the next change or as soon as there is room. Said so, the
    // client has no reason to make the change again.
    static ServiceError unwrittenChange(const PrivateFiles::WriteError &failure);
    // The service went away while a command waited: "Quillstem is shutting down."
    static ServiceError appUnavailable();
    // "<name> is not currently available. Choose a replacement before running."
    static ServiceError destinationUnavailable(const QString &destinationName);
    // The client left before its answer: never answered, never shown as a failure.
    static ServiceError cancelled();
    bool isCancellation() const;

    QString description() const { return message; }

    bool operator==(const ServiceError &) const = default;
};

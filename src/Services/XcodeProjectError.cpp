/*
 * Builds the three kinds of project-query failure and turns each into one readable sentence. Only
 * the command kind carries a runner error, and only invalidJson carries detail text.
 */
#include "XcodeProjectError.h"

XcodeProjectError XcodeProjectError::command(CommandRunnerError error)
{
    XcodeProjectError result;
    result.kind = Kind::command;
    result.commandError = std::move(error);
    return result;
}

XcodeProjectError XcodeProjectError::invalidJson(QString detail)
{
    XcodeProjectError result;
    result.kind = Kind::invalidJson;
    result.detail = std::move(detail);
    return result;
}

XcodeProjectError XcodeProjectError::unexpectedFormat()
{
    // A default-built value already has kind unexpectedFormat and empty fields, so this factory
    // needs no setup.
    return XcodeProjectError{};
}

QString XcodeProjectError::description() const
{
    switch (kind) {
    case Kind::command:
        // A command kind with no runner error attached describes itself as empty text.
        return commandError ? commandError->description() : QString();
    case Kind::invalidJson:
        return QStringLiteral("Xcode returned metadata that is not valid JSON (%1).").arg(detail);
    case Kind::unexpectedFormat:
        return QStringLiteral("Xcode returned metadata in an unexpected format.");
    }
    return {};
}

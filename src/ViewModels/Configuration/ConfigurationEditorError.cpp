/*
 * Factories for the editor's errors and the sentence each one shows. Each factory starts from
 * ofKind, which sets only the kind, then fills just the field its kind carries: a message, a line
 * number or the service's error. description() reads that field back.
 */
#include "ConfigurationEditorError.h"

namespace {

ConfigurationEditorError ofKind(ConfigurationEditorError::Kind kind)
{
    ConfigurationEditorError error;
    error.kind = kind;
    return error;
}

} // namespace

ConfigurationEditorError ConfigurationEditorError::invalidatedSimulator(QString message)
{
    ConfigurationEditorError error = ofKind(Kind::invalidatedSimulator);
    error.message = std::move(message);
    return error;
}

ConfigurationEditorError ConfigurationEditorError::launchInput(QString message)
{
    ConfigurationEditorError error = ofKind(Kind::launchInput);
    error.message = std::move(message);
    return error;
}

ConfigurationEditorError ConfigurationEditorError::environmentLineFormat(int line)
{
    ConfigurationEditorError error = ofKind(Kind::environmentLineFormat);
    error.line = line;
    return error;
}

ConfigurationEditorError ConfigurationEditorError::environmentEmptyKey(int line)
{
    ConfigurationEditorError error = ofKind(Kind::environmentEmptyKey);
    error.line = line;
    return error;
}

ConfigurationEditorError ConfigurationEditorError::noSchemes()
{
    return ofKind(Kind::noSchemes);
}

ConfigurationEditorError ConfigurationEditorError::noRunnableDestination()
{
    return ofKind(Kind::noRunnableDestination);
}

ConfigurationEditorError ConfigurationEditorError::projectQuery(XcodeProjectError queryError)
{
    // A cancelled query becomes `cancelled` here, so callers that test isCancellation need not
    // look inside queryError.
    if (queryError.isCancellation())
        return cancelled();
    ConfigurationEditorError error = ofKind(Kind::projectQuery);
    error.queryError = std::move(queryError);
    return error;
}

ConfigurationEditorError ConfigurationEditorError::cancelled()
{
    return ofKind(Kind::cancelled);
}

QString ConfigurationEditorError::description() const
{
    switch (kind) {
    case Kind::incompleteSelection:
        return QStringLiteral(
                "Choose an Xcode installation, project, scheme, and runnable destination first.");
    case Kind::invalidatedSimulator:
        // The store's sentence is shown as it came.
        return message;
    case Kind::environmentLineFormat:
        return QStringLiteral("Environment line %1 must use KEY=VALUE format.").arg(line);
    case Kind::environmentEmptyKey:
        return QStringLiteral("Environment line %1 has an empty key.").arg(line);
    case Kind::launchInput:
        return message;
    case Kind::noSchemes:
        return QStringLiteral(
                "Xcode did not report any shared or user schemes for this container.");
    case Kind::noRunnableDestination:
        return QStringLiteral("This scheme does not expose a concrete runnable destination. "
                              "Framework, test, and extension-only schemes cannot be run by "
                              "Quillstem.");
    case Kind::projectQuery:
        // Without a stored service error, the sentence is empty.
        return queryError ? queryError->description() : QString();
    case Kind::cancelled:
        return QStringLiteral("The query was cancelled.");
    }
    // Reached only for a kind value outside the enum's cases, since every case returns.
    return {};
}

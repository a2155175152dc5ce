#pragma once

#include "Services/XcodeProjectError.h"

#include <QString>

#include <optional>

// Why the editor could not build a configuration or read a project's choices. The description
// is the sentence the editor shows as its error message. A cancelled query is a case of its own
// and is never shown.
struct ConfigurationEditorError
{
    enum class Kind {
        // No installation, container, scheme or destination is chosen.
        incompleteSelection,
        // The chosen simulator was deleted, or its deletion is unconfirmed; carries the store's
        // sentence.
        invalidatedSimulator,
        // An environment line without "="; carries the line's number.
        environmentLineFormat,
        // An environment line whose name is empty; carries the line's number.
        environmentEmptyKey,
        // A launch argument or environment entry no child could be given whole (NUL); carries
        // the sentence a command is refused with.
        launchInput,
        // The container lists no scheme.
        noSchemes,
        // The scheme lists no destination and none was chosen before.
        noRunnableDestination,
        // xcodebuild failed or answered something unreadable; carries the service's error.
        projectQuery,
        // A newer load replaced the one that failed.
        cancelled,
    };

    Kind kind = Kind::incompleteSelection;
    QString message;
    int line = 0;
    std::optional<XcodeProjectError> queryError;

    static ConfigurationEditorError incompleteSelection() { return {}; }
    static ConfigurationEditorError invalidatedSimulator(QString message);
    static ConfigurationEditorError environmentLineFormat(int line);
    static ConfigurationEditorError environmentEmptyKey(int line);
    static ConfigurationEditorError launchInput(QString message);
    static ConfigurationEditorError noSchemes();
    static ConfigurationEditorError noRunnableDestination();
    // A cancelled query becomes `cancelled`.
    static ConfigurationEditorError projectQuery(XcodeProjectError error);
    static ConfigurationEditorError cancelled();

    bool isCancellation() const { return kind == Kind::cancelled; }
    QString description() const;

    bool operator==(const ConfigurationEditorError &) const = default;
};

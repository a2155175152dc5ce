#pragma once

#include "Process/CommandRunnerError.h"

#include <QString>
#include <QUrl>

#include <optional>

// How a build fails. The first four are the service's own; the others carry a failure of the
// file system, the tool or the JSON reader with its own text.
struct BuildServiceError
{
    enum class Kind {
        // No target of the settings qualifies as a runnable application.
        noRunnableProduct,
        // The chosen application is not on disk after a successful build; carries its URL.
        missingBuiltApplication,
        // No bundle identifier in the settings or the application's Info.plist; carries its URL.
        missingBundleIdentifier,
        // The settings are not a JSON array of objects, or lack the application's location.
        malformedBuildSettings,
        // The derived-data folder could not be created; `reason` is the file system's.
        derivedDataUnavailable,
        // The settings output is not JSON at all; `reason` is the reader's.
        unreadableBuildSettings,
        // A command failed: launch failure, non-zero exit or cancellation.
        commandFailed,
    };

    Kind kind = Kind::malformedBuildSettings;
    QString scheme;
    QString platform;
    QUrl applicationURL;
    QString reason;
    std::optional<CommandRunnerError> commandError;
    // The failed command's output went to the build's output handler as it came: the run log
    // holds it already.
    bool streamedOutput = false;

    static BuildServiceError noRunnableProduct(QString scheme, QString platform);
    static BuildServiceError missingBuiltApplication(QUrl applicationURL);
    static BuildServiceError missingBundleIdentifier(QUrl applicationURL);
    static BuildServiceError malformedBuildSettings();
    static BuildServiceError derivedDataUnavailable(QString reason);
    static BuildServiceError unreadableBuildSettings(QString reason);
    static BuildServiceError commandFailed(CommandRunnerError error);
    static BuildServiceError cancelled(Command command)
    {
        return commandFailed(CommandRunnerError::cancelled(std::move(command)));
    }

    // Never shown as a failure.
    bool isCancellation() const { return commandError && commandError->isCancellation(); }
    QString description() const;

    bool operator==(const BuildServiceError &) const = default;
};

/*
 * Each factory sets one kind and only the fields that kind carries, leaving the rest at their
 * defaults. description() reads only those fields for that kind, so a field a factory leaves unset
 * is never shown.
 */
#include "BuildServiceError.h"

BuildServiceError BuildServiceError::noRunnableProduct(QString scheme, QString platform)
{
    BuildServiceError error;
    error.kind = Kind::noRunnableProduct;
    error.scheme = std::move(scheme);
    error.platform = std::move(platform);
    return error;
}

BuildServiceError BuildServiceError::missingBuiltApplication(QUrl applicationURL)
{
    BuildServiceError error;
    error.kind = Kind::missingBuiltApplication;
    error.applicationURL = std::move(applicationURL);
    return error;
}

BuildServiceError BuildServiceError::missingBundleIdentifier(QUrl applicationURL)
{
    BuildServiceError error;
    error.kind = Kind::missingBundleIdentifier;
    error.applicationURL = std::move(applicationURL);
    return error;
}

// The default value already has kind malformedBuildSettings and empty fields, so nothing needs
// setting.
BuildServiceError BuildServiceError::malformedBuildSettings()
{
    return BuildServiceError{};
}

BuildServiceError BuildServiceError::derivedDataUnavailable(QString reason)
{
    BuildServiceError error;
    error.kind = Kind::derivedDataUnavailable;
    error.reason = std::move(reason);
    return error;
}

BuildServiceError BuildServiceError::unreadableBuildSettings(QString reason)
{
    BuildServiceError error;
    error.kind = Kind::unreadableBuildSettings;
    error.reason = std::move(reason);
    return error;
}

BuildServiceError BuildServiceError::commandFailed(CommandRunnerError commandError)
{
    BuildServiceError error;
    error.kind = Kind::commandFailed;
    error.commandError = std::move(commandError);
    return error;
}

QString BuildServiceError::description() const
{
    switch (kind) {
    case Kind::noRunnableProduct:
        return QStringLiteral("The %1 scheme did not produce a launchable .app for %2. Framework, "
                              "test, and "
                              "extension-only schemes cannot be run.")
                .arg(scheme, platform);
    case Kind::missingBuiltApplication:
        return QStringLiteral("Xcode reported a successful build, but the app was not found at %1.")
                .arg(applicationURL.toLocalFile());
    case Kind::missingBundleIdentifier: {
        // Trailing slashes are stripped first so a folder URL still names the bundle:
        // "/Build/Debug/App.app/" gives "App.app". With no slash at all, lastIndexOf gives -1 and
        // mid(0) keeps the whole path.
        QString path = applicationURL.toLocalFile();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return QStringLiteral("Quillstem could not determine the bundle identifier for %1.")
                .arg(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    }
    case Kind::malformedBuildSettings:
        return QStringLiteral("Xcode returned build settings in an unexpected format.");
    case Kind::derivedDataUnavailable:
    case Kind::unreadableBuildSettings:
        // These kinds carry text already written by the file system or the JSON reader, passed
        // through unchanged.
        return reason;
    case Kind::commandFailed:
        // A value built by commandFailed always holds a command error; one without it describes
        // itself as empty.
        return commandError ? commandError->description() : QString();
    }
    return {};
}

#pragma once

#include <QString>
#include <QUrl>

#include <expected>

struct LoginItemError
{
    enum class Kind {
        notFound, // there is no executable to start at login
        unsupportedPath, // the executable's path cannot be written into an autostart entry
        writeFailed,
        removeFailed,
    };
    Kind kind = Kind::writeFailed;
    QString path;
    QString reason;

    QString description() const;
    bool operator==(const LoginItemError &) const = default;
};

// The application's login item on this desktop: an XDG autostart entry named after the bundle
// identifier in "<config>/autostart/". The status comes as the raw number the login-item service
// maps: not registered 0, enabled 1, waiting for the user's approval 2, not found 3.
class LoginItemRegistration
{
public:
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    // The user's configuration folder and the running executable.
    static LoginItemRegistration standard();
    LoginItemRegistration(QString configFolder, QString executablePath);

    QString entryPath() const;
    // Where the desktop keeps the user's startup programs: the autostart folder.
    QUrl settingsURL() const;

    int rawStatus() const;
    [[nodiscard]] std::expected<void, LoginItemError> registerItem() const;
    // Removing an entry that is not there succeeds.
    [[nodiscard]] std::expected<void, LoginItemError> unregisterItem() const;

private:
    std::expected<QString, LoginItemError> execLine() const;

    QString m_configFolder;
    QString m_executablePath;
};

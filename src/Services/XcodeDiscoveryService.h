#pragma once

#include "Models/XcodeInstallation.h"
#include "Platform/SystemPaths.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

// Finds the Xcode applications installed in "/Applications" and the user's own Applications
// folder, plus the one selected with xcode-select wherever it is, and describes each with the
// version its xcodebuild reports. Nothing is cached and nothing fails: an application that is
// not a full Xcode is left out, a tool that does not answer leaves its field empty.
class XcodeDiscoveryService
{
public:
    explicit XcodeDiscoveryService(SystemPaths systemPaths = SystemPaths::fromEnvironment(),
                                   std::optional<QString> userApplicationsFolder
                                   = defaultUserApplicationsFolder());

    // Current first, then by display name, highest first ("Xcode 16.4" before "Xcode 9.4").
    QCoro::Task<QList<XcodeInstallation>> discoverInstallations(std::stop_token stopToken
                                                                = {}) const;
    // What "xcode-select -p" prints, trimmed; absent when it does not start, fails or is cancelled.
    QCoro::Task<std::optional<QString>> currentDeveloperDirectory(std::stop_token stopToken
                                                                  = {}) const;
    // The installation of one application, absent when it holds no executable xcodebuild.
    QCoro::Task<std::optional<XcodeInstallation>> installation(
            QUrl applicationURL,
            std::optional<QString> currentDeveloperDirectory,
            std::stop_token stopToken = {}) const;

    // "/Applications" under the system root, then the user's own folder when there is one.
    QStringList applicationFolders() const;
    // ".../Xcode.app/Contents/Developer" -> ".../Xcode.app"; nothing for any other shape.
    static std::optional<QUrl> applicationURL(const QString &developerDirectory);
    static void sortInstallations(QList<XcodeInstallation> &installations);

    static std::optional<QString> defaultUserApplicationsFolder();

private:
    SystemPaths m_systemPaths;
    std::optional<QString> m_userApplicationsFolder;
};

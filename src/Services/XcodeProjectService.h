#pragma once

#include "Models/ProjectContainerKind.h"
#include "Models/RunDestination.h"
#include "Models/XcodeInstallation.h"
#include "Process/Command.h"
#include "SchemeListParser.h"
#include "XcodeProjectError.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <stop_token>

// Asks an installation's xcodebuild about a project or workspace: its schemes and build
// configurations, and where one of its schemes can run. Every question starts xcodebuild anew
// on a runner of its own, in the folder that holds the container; only the caller's stop token
// can cancel it.
class XcodeProjectService
{
public:
    QCoro::Task<std::expected<SchemeList, XcodeProjectError>> listSchemes(
            XcodeInstallation xcode,
            QString containerPath,
            ProjectContainerKind containerKind,
            std::stop_token stopToken = {}) const;
    // Runnable destinations only, in the tool's order.
    QCoro::Task<std::expected<QList<RunDestination>, XcodeProjectError>> destinations(
            XcodeInstallation xcode,
            QString containerPath,
            ProjectContainerKind containerKind,
            QString scheme,
            std::stop_token stopToken = {}) const;

    // xcodebuild -project|-workspace PATH <arguments>, with the Xcode tool environment.
    static Command command(const XcodeInstallation &xcode,
                           const QString &containerPath,
                           ProjectContainerKind containerKind,
                           const QStringList &arguments);
};

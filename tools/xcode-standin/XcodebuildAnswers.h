#pragma once

#include "Answer.h"

#include <QJsonObject>
#include <QString>

class Container;
struct Invocation;
struct XcodebuildArguments;

// The generated answers of xcodebuild, one source file per family.
namespace XcodebuildAnswers {

// "-version": from the Info.plist of the Xcode this xcodebuild belongs to.
GeneratedAnswer version(const Invocation &invocation);
// "-list -json".
GeneratedAnswer list(const Container &container, const XcodebuildArguments &arguments);
// "-scheme S -showdestinations": this Mac, the connected devices, the generic placeholders and
// the available simulators of the root, then the ineligible devices.
GeneratedAnswer destinations(const Invocation &invocation,
                             const Container &container,
                             const XcodebuildArguments &arguments,
                             const QJsonObject &state);

// "build": streams the log, lays out the application and returns the status (BuildAnswer.cpp).
int build(const Invocation &invocation,
          const Container &container,
          const XcodebuildArguments &arguments,
          const QJsonObject &state);
// "-showBuildSettings -json": the application and a widget extension (BuildSettingsAnswer.cpp).
GeneratedAnswer buildSettings(const Container &container,
                              const XcodebuildArguments &arguments,
                              const QJsonObject &state);
// The target a build of the scheme makes, and the bundle identifier of its application.
QString buildTarget(const Container &container, const XcodebuildArguments &arguments);
QString builtBundleIdentifier(const Container &container, const QString &target);

// xcodebuild's sentence for a scheme the container does not have; empty when it has it.
QString unknownSchemeError(const Container &container, const QString &scheme);

inline GeneratedAnswer failure(const QString &message, int status)
{
    return GeneratedAnswer{
            {}, QStringLiteral("xcodebuild: error: %1\n").arg(message).toUtf8(), status};
}

} // namespace XcodebuildAnswers

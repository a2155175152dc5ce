/*
 * Resolves a build's -destination to a platform by looking its id up in the root state. This Mac's
 * identifier is tried first, then the simulators by udid, then the devices by identifier.
 */
#include "BuildDestination.h"

#include "XcodebuildArguments.h"

#include <QJsonArray>

std::expected<BuildDestination, QString> BuildDestination::find(
        const XcodebuildArguments &arguments, const QJsonObject &state)
{
    QString identifier;
    // Every specifier and every comma-separated part is scanned, so the last id= wins. For
    // example, "platform=iOS,id=A" followed by "id=B" looks for B.
    for (const QString &specifier : arguments.destinations) {
        for (const QString &part : specifier.split(QLatin1Char(','))) {
            if (part.startsWith(QLatin1String("id=")))
                identifier = part.mid(3);
        }
    }
    const auto notFound = [&] {
        return std::unexpected(
                QStringLiteral("Unable to find a destination matching the provided destination "
                               "specifier:\n\t\t{ id:%1 }")
                        .arg(identifier));
    };
    // Without any id= part, the same sentence is returned with an empty id between the braces.
    if (identifier.isEmpty())
        return notFound();

    const QJsonObject mac = state.value(QLatin1String("mac")).toObject();
    if (mac.value(QLatin1String("identifier")).toString() == identifier)
        return BuildDestination{identifier, QStringLiteral("macosx"), QStringLiteral("macOS")};
    const QJsonArray simulators = state.value(QLatin1String("simulators")).toArray();
    for (const QJsonValue &simulator : simulators) {
        if (simulator.toObject().value(QLatin1String("udid")).toString() == identifier)
            return BuildDestination{
                    identifier, QStringLiteral("iphonesimulator"), QStringLiteral("iOS Simulator")};
    }
    const QJsonArray devices = state.value(QLatin1String("devices")).toArray();
    for (const QJsonValue &device : devices) {
        if (device.toObject().value(QLatin1String("identifier")).toString() == identifier)
            return BuildDestination{identifier, QStringLiteral("iphoneos"), QStringLiteral("iOS")};
    }
    return notFound();
}

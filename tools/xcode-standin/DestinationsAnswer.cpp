/*
 * Produces the text of xcodebuild -showdestinations for a scheme from the simulated machine state.
 * The helpers each format one destination line. destinations checks the scheme first, then builds
 * the eligible list in a fixed order: the Mac, eligible physical devices, two generic
 * placeholders, then usable iOS simulators. It also builds a separate ineligible list and puts
 * both under the invocation header. Nothing is printed here; the text is returned in the answer.
 */
#include "Container.h"
#include "Invocation.h"
#include "XcodebuildAnswers.h"
#include "XcodebuildArguments.h"

#include <QJsonArray>
#include <QStringList>

namespace {

// "{ platform:iOS Simulator, arch:arm64, id:..., OS:18.4, name:iPhone 16 Pro }": keys in the
// order xcodebuild prints them, absent ones left out.
QString destinationLine(const QList<std::pair<QString, QString>> &pairs)
{
    // A key with an empty value is left out entirely, so the generic placeholders, which have no
    // arch, print just platform, id and name.
    QStringList parts;
    for (const auto &[key, value] : pairs) {
        if (!value.isEmpty())
            parts << key + QLatin1Char(':') + value;
    }
    return QStringLiteral("\t\t{ %1 }\n").arg(parts.join(QStringLiteral(", ")));
}

// Returns the first runtime whose identifier matches, or an empty object when none does. An empty
// object has no platform, so simulatorLines treats it as a runtime that is not iOS.
QJsonObject runtimeNamed(const QJsonObject &state, const QString &identifier)
{
    const QJsonArray runtimes = state.value(QLatin1String("runtimes")).toArray();
    for (const QJsonValue &runtime : runtimes) {
        if (runtime.toObject().value(QLatin1String("identifier")).toString() == identifier)
            return runtime.toObject();
    }
    return {};
}

QString macLine(const QJsonObject &mac)
{
    return destinationLine(
            {{QStringLiteral("platform"), QStringLiteral("macOS")},
             {QStringLiteral("arch"), mac.value(QLatin1String("architecture")).toString()},
             {QStringLiteral("variant"), mac.value(QLatin1String("variant")).toString()},
             {QStringLiteral("id"), mac.value(QLatin1String("identifier")).toString()},
             {QStringLiteral("name"), mac.value(QLatin1String("name")).toString()}});
}

// The error field is filled only for the ineligible list. Otherwise it stays empty and drops out
// of the line.
QString deviceLine(const QJsonObject &device, bool withError)
{
    return destinationLine(
            {{QStringLiteral("platform"), device.value(QLatin1String("platform")).toString()},
             {QStringLiteral("arch"), device.value(QLatin1String("architecture")).toString()},
             {QStringLiteral("id"), device.value(QLatin1String("identifier")).toString()},
             {QStringLiteral("name"), device.value(QLatin1String("name")).toString()},
             {QStringLiteral("error"),
              withError ? device.value(QLatin1String("ineligibilityReason")).toString()
                        : QString()}});
}

QString simulatorLines(const QJsonObject &state)
{
    QString lines;
    const QJsonArray simulators = state.value(QLatin1String("simulators")).toArray();
    for (const QJsonValue &value : simulators) {
        const QJsonObject simulator = value.toObject();
        const QJsonObject runtime = runtimeNamed(
                state, simulator.value(QLatin1String("runtimeIdentifier")).toString());
        // A missing isAvailable counts as available. A simulator is skipped when it is unavailable
        // or when its runtime is unknown, unavailable or not iOS.
        if (!simulator.value(QLatin1String("isAvailable")).toBool(true)
            || !runtime.value(QLatin1String("isAvailable")).toBool(true)
            || runtime.value(QLatin1String("platform")).toString() != QLatin1String("iOS"))
            continue;
        // Each simulator line reports the Mac's architecture rather than one of its own, and its
        // OS comes from the runtime's version.
        lines += destinationLine(
                {{QStringLiteral("platform"), QStringLiteral("iOS Simulator")},
                 {QStringLiteral("arch"),
                  state.value(QLatin1String("mac"))
                          .toObject()
                          .value(QLatin1String("architecture"))
                          .toString()},
                 {QStringLiteral("id"), simulator.value(QLatin1String("udid")).toString()},
                 {QStringLiteral("OS"), runtime.value(QLatin1String("version")).toString()},
                 {QStringLiteral("name"), simulator.value(QLatin1String("name")).toString()}});
    }
    return lines;
}

} // namespace

namespace XcodebuildAnswers {

GeneratedAnswer destinations(const Invocation &invocation,
                             const Container &container,
                             const XcodebuildArguments &arguments,
                             const QJsonObject &state)
{
    // The scheme check comes first and fails with status 64. An unknown scheme fails with 65.
    if (arguments.scheme.isEmpty())
        return failure(QStringLiteral("The -showdestinations option requires a scheme to be "
                                      "specified with -scheme."),
                       64);
    if (const QString error = unknownSchemeError(container, arguments.scheme); !error.isEmpty())
        return failure(error, 65);

    QString eligible = macLine(state.value(QLatin1String("mac")).toObject());
    QString ineligible;
    const QJsonArray devices = state.value(QLatin1String("devices")).toArray();
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        // The presence of ineligibilityReason alone decides the list, even when its text is empty.
        if (device.contains(QLatin1String("ineligibilityReason")))
            ineligible += deviceLine(device, true);
        else
            eligible += deviceLine(device, false);
    }
    eligible += destinationLine(
            {{QStringLiteral("platform"), QStringLiteral("iOS")},
             {QStringLiteral("id"),
              QStringLiteral("dvtdevice-DVTiPhonePlaceholder-iphoneos:placeholder")},
             {QStringLiteral("name"), QStringLiteral("Any iOS Device")}});
    eligible += destinationLine(
            {{QStringLiteral("platform"), QStringLiteral("iOS Simulator")},
             {QStringLiteral("id"),
              QStringLiteral(
                      "dvtdevice-DVTiOSDeviceSimulatorPlaceholder-iphonesimulator:placeholder")},
             {QStringLiteral("name"), QStringLiteral("Any iOS Simulator Device")}});
    eligible += simulatorLines(state);

    // The command line is echoed first, followed by blank lines, before the scheme heading.
    QString text = QStringLiteral("Command line invocation:\n    %1\n\n\n\n")
                           .arg(invocation.commandLine());
    text += QStringLiteral("\tAvailable destinations for the \"%1\" scheme:\n")
                    .arg(arguments.scheme)
            + eligible;
    // The ineligible heading is printed only when at least one device carried a reason.
    if (!ineligible.isEmpty())
        text += QStringLiteral("\n\tIneligible destinations for the \"%1\" scheme:\n")
                        .arg(arguments.scheme)
                + ineligible;
    // On success all text goes to standard output, nothing goes to standard error, and the exit
    // status is 0.
    return GeneratedAnswer{text.toUtf8(), {}, 0};
}

} // namespace XcodebuildAnswers

/*
 * Answers an xcodebuild build request by checking the scheme, the destination and the derived-data
 * folder, then printing a log one step at a time. Depending on the side file, it ends with a
 * failure summary, or it lays out the app bundle through BuiltApp::make and prints a success line.
 * The log is either the lines of a recorded file or steps composed from the container's target and
 * project folder, with the side file's diagnostics placed after the compile steps. The pause
 * between steps comes from lineMilliseconds, or else from durationMilliseconds shared evenly over
 * the steps. buildTarget and builtBundleIdentifier are also used by the settings answer, so both
 * name the same product.
 */
#include "BuildDestination.h"
#include "BuiltApp.h"
#include "Container.h"
#include "Invocation.h"
#include "StandinFiles.h"
#include "XcodebuildAnswers.h"
#include "XcodebuildArguments.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>

// "xcodebuild ... build": a build log as xcodebuild prints it, the diagnostics and the outcome the
// container's side file asks for, and a real application bundle in the derived-data folder. The
// side-file section "build":
//
//   "warnings", "errors"   lists of {"file", "line", "column", "message"}; "file" relative to
//                          the project's folder
//   "fails"                the build fails (default: when there are errors)
//   "extraLines"           that many more compile steps, for a long log
//   "durationMilliseconds" the whole build takes about this long, spread over its steps
//   "logFile"              replay this recorded log (relative to the container) instead
//   "lineMilliseconds"     the pause after each replayed line; 0 replays at full speed
//
// A build that ignores SIGINT uses the answer knobs of the query "xcodebuild build".

namespace {

struct Step
{
    QString text;
};

// Formats one side-file diagnostic as folder/file:line:column: kind: message, and a missing line
// or column becomes 1. For example, {"file":"A.swift","line":3} as a warning gives
// "<folder>/A.swift:3:1: warning: <message>".
QString diagnosticLine(const QString &projectFolder,
                       const QJsonObject &diagnostic,
                       const char *kind)
{
    return QStringLiteral("%1/%2:%3:%4: %5: %6\n")
            .arg(projectFolder, diagnostic.value(QLatin1String("file")).toString())
            .arg(diagnostic.value(QLatin1String("line")).toInt(1))
            .arg(diagnostic.value(QLatin1String("column")).toInt(1))
            .arg(QLatin1String(kind), diagnostic.value(QLatin1String("message")).toString());
}

// A scheme names the target only when the container has a target of exactly that name. Otherwise
// the first target is used, and a container without targets falls back to its own name. For
// targets [App, AppTests] and scheme "Other" the result is "App".
QString targetOf(const Container &container, const QString &scheme)
{
    const QStringList targets = container.targets();
    if (targets.contains(scheme))
        return scheme;
    return targets.isEmpty() ? container.name() : targets.first();
}

} // namespace

namespace XcodebuildAnswers {

QString buildTarget(const Container &container, const XcodebuildArguments &arguments)
{
    return targetOf(container, arguments.scheme);
}

// A non-empty app.bundleIdentifier in the side file wins; otherwise the result is
// com.example.<target>. The same value goes into the bundle's Info.plist and into the settings
// answer.
QString builtBundleIdentifier(const Container &container, const QString &target)
{
    const QString configured = container.sideFile()
                                       .value(QLatin1String("app"))
                                       .toObject()
                                       .value(QLatin1String("bundleIdentifier"))
                                       .toString();
    return configured.isEmpty() ? QStringLiteral("com.example.") + target : configured;
}

int build(const Invocation &invocation,
          const Container &container,
          const XcodebuildArguments &arguments,
          const QJsonObject &state)
{
    // The checks run in this order, each with its own exit status: an unknown scheme gives 65, a
    // destination not found gives 70, and a missing -derivedDataPath gives 64.
    if (const QString unknown = unknownSchemeError(container, arguments.scheme); !unknown.isEmpty())
        return Output::error(QStringLiteral("xcodebuild"), unknown, 65);
    const auto destination = BuildDestination::find(arguments, state);
    if (!destination)
        return Output::error(QStringLiteral("xcodebuild"), destination.error(), 70);
    // The products folder, and so the bundle that is made, lies under the derived-data folder,
    // which is why it cannot be left out here.
    if (arguments.derivedDataPath.isEmpty())
        return Output::error(QStringLiteral("xcodebuild"),
                             QStringLiteral("the stand-in needs -derivedDataPath"),
                             64);

    const QJsonObject side = container.sideFile().value(QLatin1String("build")).toObject();
    const QString configuration
            = arguments.configuration.isEmpty() ? QStringLiteral("Debug") : arguments.configuration;
    const QString target = targetOf(container, arguments.scheme);
    const QString projectFolder = QFileInfo(container.path()).absolutePath();
    const QString productsFolder = arguments.derivedDataPath + QStringLiteral("/Build/Products/")
            + destination->productsFolderName(configuration);
    const QJsonArray warnings = side.value(QLatin1String("warnings")).toArray();
    const QJsonArray errors = side.value(QLatin1String("errors")).toArray();
    // An explicit "fails" overrides the errors list, so a build can list errors yet succeed, or
    // fail with none.
    const bool fails = side.contains(QLatin1String("fails"))
            ? side.value(QLatin1String("fails")).toBool()
            : !errors.isEmpty();

    // The log: replayed from a recording, or made up from the project.
    QStringList steps;
    if (const QString logFile = side.value(QLatin1String("logFile")).toString();
        !logFile.isEmpty()) {
        // A relative logFile is resolved against the container's path.
        const QString path = QDir(container.path()).absoluteFilePath(logFile);
        const auto recorded = OwnFiles::read(path, StandinFiles::maximumRecordingSize);
        if (!recorded)
            return Output::error(QStringLiteral("xcode-standin"),
                                 QStringLiteral("cannot read the recorded log %1: %2")
                                         .arg(path, recorded.error().description()),
                                 70);
        // split always yields at least one piece, so last() below is safe. A file ending in a
        // newline leaves a lone "\n" step, which is dropped, so "a\nb\n" replays as two steps, and
        // an empty file as none.
        const QList<QByteArray> lines = recorded->split('\n');
        for (const QByteArray &line : lines)
            steps << QString::fromUtf8(line) + QLatin1Char('\n');
        if (steps.last() == QLatin1String("\n"))
            steps.removeLast();
    } else {
        const QString inTarget = QStringLiteral("(in target '%1' from project '%2')")
                                         .arg(target, container.name());
        steps << QStringLiteral("Command line invocation:\n    %1\n\n")
                         .arg(invocation.commandLine());
        steps << QStringLiteral(
                         "User defaults from command line:\n    IDEDerivedDataPathOverride = %1\n"
                         "    IDEPackageSupportUseBuiltinSCM = YES\n\n")
                         .arg(arguments.derivedDataPath);
        steps << QStringLiteral("Prepare packages\n\nComputeTargetDependencyGraph\nnote: Building "
                                "targets in dependency order\n"
                                "note: Target dependency graph (1 target)\n    Target '%1' in "
                                "project '%2' (no dependencies)\n\n")
                         .arg(target, container.name());
        steps << QStringLiteral("GatherProvisioningInputs\n\nCreateBuildDescription\n\n");
        steps << QStringLiteral("ProcessInfoPlistFile %1/%2.app/Info.plist %3/%2/Info.plist %4\n   "
                                " cd %3\n\n")
                         .arg(productsFolder, target, projectFolder, inTarget);
        // Every extra line adds one compile step after the two real sources, named after its
        // index. For example, extraLines 3 adds Generated2.swift, Generated3.swift and
        // Generated4.swift.
        const int extraLines = side.value(QLatin1String("extraLines")).toInt(0);
        const QStringList sources{QStringLiteral("%1App.swift").arg(target),
                                  QStringLiteral("ContentView.swift")};
        for (int index = 0; index < sources.size() + extraLines; ++index) {
            const QString source = index < sources.size()
                    ? sources.at(index)
                    : QStringLiteral("Generated%1.swift").arg(index);
            steps << QStringLiteral(
                             "SwiftCompile normal arm64 Compiling\\ %1 %2/%3/%1 %4\n    cd %2\n\n")
                             .arg(source, projectFolder, target, inTarget);
        }
        // Diagnostics come after all compile steps and before linking.
        for (const QJsonValue &warning : warnings)
            steps << diagnosticLine(projectFolder, warning.toObject(), "warning");
        for (const QJsonValue &error : errors)
            steps << diagnosticLine(projectFolder, error.toObject(), "error");
        // A failing build stops before the link and signing steps.
        if (!fails) {
            steps << QStringLiteral("Ld %1/%2.app/%2 normal %3\n    cd %4\n\n")
                             .arg(productsFolder, target, inTarget, projectFolder);
            steps << QStringLiteral("CodeSign %1/%2.app %3\n    cd %4\n    Signing Identity:     "
                                    "\"Sign to Run Locally\"\n\n")
                             .arg(productsFolder, target, inTarget, projectFolder);
        }
    }

    // When lineMilliseconds is absent, the duration is spread evenly. For example, 1200 ms over 6
    // steps pauses 200 ms after each, and a duration of 0 or an empty log gives no pause.
    const int duration = side.value(QLatin1String("durationMilliseconds")).toInt(0);
    const int linePause = side.contains(QLatin1String("lineMilliseconds"))
            ? side.value(QLatin1String("lineMilliseconds")).toInt(0)
            : (steps.isEmpty() ? 0 : duration / int(steps.size()));
    for (const QString &step : std::as_const(steps)) {
        // Each step is written whole and then paused, so a reader sees the log arrive one step at
        // a time.
        Output::standardOutput(step.toUtf8());
        if (linePause > 0)
            QThread::msleep(static_cast<unsigned long>(linePause));
    }

    // The summary always names ContentView.swift, whatever diagnostics were printed, and no bundle
    // is laid out.
    if (fails) {
        Output::standardOutput(
                QStringLiteral("** BUILD FAILED **\n\n\nThe following build commands failed:\n"
                               "\tSwiftCompile normal arm64 %1/%2/ContentView.swift (in target "
                               "'%2' from project '%3')\n"
                               "(1 failure)\n")
                        .arg(projectFolder, target, container.name())
                        .toUtf8());
        return 65;
    }

    const auto layout = destination->isMac() ? BuiltApp::Layout::macOS : BuiltApp::Layout::iOS;
    QJsonObject behaviour = container.sideFile().value(QLatin1String("app")).toObject();
    // A relative signalLog is made absolute against the container before it is stored in the
    // bundle, so the app opens the same file whatever folder it is started in.
    if (const QString log = behaviour.value(QLatin1String("signalLog")).toString(); !log.isEmpty())
        behaviour.insert(QStringLiteral("signalLog"), QDir(container.path()).absoluteFilePath(log));
    const auto made = BuiltApp::make(
            productsFolder, target, builtBundleIdentifier(container, target), layout, behaviour);
    // A bundle that cannot be laid out ends the build with 74 after the whole log has been
    // printed.
    if (!made)
        return Output::error(QStringLiteral("xcodebuild"), made.error(), 74);
    Output::standardOutput(QByteArrayLiteral("** BUILD SUCCEEDED **\n\n"));
    return 0;
}

} // namespace XcodebuildAnswers

/*
 * Implements the simctl subcommands boot, bootstatus, listapps, install, uninstall and launch, and
 * registers each under its name with a static Simctl::Registration. Each one first finds its
 * simulator by UDID in the root state, then answers through the Answer of its query, whose knobs
 * may replace the generated result. The generated part checks the boot state and edits the
 * simulator's entry through Simulator::change, which loads the state again under the root's lock.
 * launch only prepares its Answer, then hands the process to AttachedLaunch and records the
 * child's pid once it has started.
 */
#include "Answer.h"
#include "AttachedLaunch.h"
#include "BuiltApp.h"
#include "Invocation.h"
#include "RootState.h"
#include "Simctl.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

// The run-related simctl subcommands: booting, the installed applications and launching. The
// installed apps of a simulator are kept in its entry of the root state ("installedApps":
// bundle identifier -> {"path", "name", "launchedPid"}) with their bundles copied under
// var/xcode-standin/simulators/<UDID>/Applications/. Each answers through the knobs of its query
// ("simctl boot", "simctl bootstatus", "simctl listapps", "simctl install", "simctl uninstall",
// "simctl launch").
namespace {

// Formats CoreSimulator's error text: domain NSPOSIXErrorDomain and code 2 give
// "(domain=NSPOSIXErrorDomain, code=2):", followed by the message on its own line.
QString simError(const QString &domain, int code, const QString &message)
{
    return QStringLiteral(
                   "An error was encountered processing the command (domain=%1, code=%2):\n%3\n")
            .arg(domain)
            .arg(code)
            .arg(message);
}

// Writes ready-made error text to standard error and hands the status back, so that a caller can
// return fail(...) in one step.
int fail(const QString &text, int status)
{
    Output::standardError(text.toUtf8());
    return status;
}

// Used by launch, which reports outside play: it prints the same 405 refusal the other subcommands
// return, and exits with the low byte of 405, which is 149.
int stateError(const QString &message)
{
    const GeneratedAnswer refusal = Simctl::simulatorError(405, message);
    return fail(QString::fromUtf8(refusal.standardError), refusal.exitStatus);
}

// The root, its state and the simulator of `udid` in it.
struct Simulator
{
    RootState root;
    QJsonObject state;
    // A copy of the entry as it was loaded; change() does not refresh it, so isBooted and
    // installedApps keep showing the state from before this run's edits.
    QJsonObject entry;
    // Position of the entry in the loaded "simulators" array.
    qsizetype index = -1;

    QString udid() const { return entry.value(QLatin1String("udid")).toString(); }
    QString name() const { return entry.value(QLatin1String("name")).toString(); }
    bool isBooted() const
    {
        return entry.value(QLatin1String("state")).toString() == QLatin1String("Booted");
    }
    QJsonObject installedApps() const
    {
        return entry.value(QLatin1String("installedApps")).toObject();
    }
    QString applicationsFolder() const
    {
        return root.root() + QStringLiteral("/var/xcode-standin/simulators/") + udid()
                + QStringLiteral("/Applications");
    }
    // Changes this simulator's entry in the state file.
    std::expected<void, QString> change(const std::function<void(QJsonObject &entry)> &edit) const
    {
        // The entry is matched by UDID, not by index, because update loads the state again under
        // the lock and it may differ from this copy.
        const QString id = udid();
        return root.update([&](QJsonObject &whole) {
            QJsonArray simulators = whole.value(QLatin1String("simulators")).toArray();
            for (qsizetype i = 0; i < simulators.size(); ++i) {
                QJsonObject simulator = simulators.at(i).toObject();
                if (simulator.value(QLatin1String("udid")).toString() != id)
                    continue;
                // QJsonArray holds values, so the edited copy has to be put back with replace, and
                // the array inserted into the state again.
                edit(simulator);
                simulators.replace(i, simulator);
            }
            whole.insert(QStringLiteral("simulators"), simulators);
        });
    }
};

std::expected<Simulator, int> findSimulator(const Invocation &invocation, const QString &udid)
{
    const auto loaded = RootState::load(invocation.invokedPath);
    if (!loaded)
        return std::unexpected(Output::error(QStringLiteral("xcrun"), loaded.error(), 70));
    const auto &[root, state] = *loaded;
    const QJsonArray simulators = state.value(QLatin1String("simulators")).toArray();
    for (qsizetype i = 0; i < simulators.size(); ++i) {
        const QJsonObject entry = simulators.at(i).toObject();
        // An empty UDID never matches, not even an entry without a "udid" field, whose UDID would
        // read as empty.
        if (!udid.isEmpty() && (entry.value(QLatin1String("udid")).toString() == udid))
            return Simulator{root, state, entry, i};
    }
    // An unknown UDID is refused with invalidDeviceStatus, 164, whose low byte is 164 itself; a
    // missing root is reported as an xcrun error with status 70.
    const GeneratedAnswer refusal = Simctl::simulatorError(
            Simctl::invalidDeviceStatus, QStringLiteral("Invalid device: %1").arg(udid));
    return std::unexpected(fail(QString::fromUtf8(refusal.standardError), refusal.exitStatus));
}

// Quotes as the old property-list text form does. A non-empty string made only of letters, digits
// and "_$/:.-" stays bare. Anything else, the empty string included, goes in double quotes: "My
// App" becomes "\"My App\"".
QString quoted(const QString &text)
{
    static const QString plain = QStringLiteral(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$/:.-");
    const bool isPlain = !text.isEmpty()
            && std::all_of(text.begin(), text.end(), [](QChar c) { return plain.contains(c); });
    if (isPlain)
        return text;
    QString escaped = text;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash added for each quote.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// One application's entry of "listapps", in the old text form simctl prints.
QString listEntry(const QString &bundleIdentifier,
                  const QString &type,
                  const QString &name,
                  const QString &path)
{
    return QStringLiteral("    %1 =     {\n"
                          "        ApplicationType = %2;\n"
                          "        Bundle = \"file://%4/\";\n"
                          "        CFBundleDisplayName = %3;\n"
                          "        CFBundleExecutable = %3;\n"
                          "        CFBundleIdentifier = %1;\n"
                          "        CFBundleName = %3;\n"
                          "        CFBundleVersion = \"1.0\";\n"
                          "        Path = %5;\n"
                          "        SBAppTags =         (\n        );\n"
                          "    };\n")
            .arg(quoted(bundleIdentifier), type, quoted(name), path, quoted(path));
}

int boot(const Invocation &invocation, const QStringList &arguments)
{
    auto simulator = findSimulator(invocation, arguments.value(0));
    if (!simulator)
        return simulator.error();
    return Answer(QStringLiteral("simctl boot"), simulator->state, simulator->root.root())
            .play([&] {
                // Booting a booted simulator is refused with code 405 and leaves the state as it
                // is.
                if (simulator->isBooted())
                    return Simctl::simulatorError(
                            405, QStringLiteral("Unable to boot device in current state: Booted"));
                // Booting only changes "state" in the state file; if writing the file fails, the
                // answer is that message with status 70.
                if (auto changed = simulator->change([](QJsonObject &entry) {
                        entry.insert(QStringLiteral("state"), QStringLiteral("Booted"));
                    });
                    !changed)
                    return GeneratedAnswer{{}, changed.error().toUtf8() + '\n', 70};
                return GeneratedAnswer{};
            });
}

int bootStatus(const Invocation &invocation, const QStringList &arguments)
{
    auto simulator = findSimulator(invocation, arguments.value(0));
    if (!simulator)
        return simulator.error();
    // -b is looked for anywhere in the arguments, while the UDID is always taken from the first
    // argument.
    const bool bootIfNeeded = arguments.contains(QLatin1String("-b"));
    return Answer(QStringLiteral("simctl bootstatus"), simulator->state, simulator->root.root())
            .play([&] {
                QByteArray output = QStringLiteral("Monitoring boot status for %1 (%2).\n")
                                            .arg(simulator->name(), simulator->udid())
                                            .toUtf8();
                // The monitoring line comes first in every case, and it stays on standard output
                // even in front of a refusal.
                if (simulator->isBooted())
                    return GeneratedAnswer{
                            output + "Device already booted, nothing to do.\n", {}, 0};
                if (!bootIfNeeded) {
                    GeneratedAnswer refusal = Simctl::simulatorError(
                            405,
                            QStringLiteral(
                                    "Unable to monitor boot status in current state: Shutdown"));
                    refusal.standardOutput = output;
                    return refusal;
                }
                simulator->change([](QJsonObject &entry) {
                    entry.insert(QStringLiteral("state"), QStringLiteral("Booted"));
                });
                // The boot takes no time: the timing line is fixed text.
                return GeneratedAnswer{output
                                               + "Waiting on Data Migration\nDevice booted in 0.42 "
                                                 "seconds. Total elapsed time: 0.42 seconds\n",
                                       {},
                                       0};
            });
}

int listApps(const Invocation &invocation, const QStringList &arguments)
{
    auto simulator = findSimulator(invocation, arguments.value(0));
    if (!simulator)
        return simulator.error();
    return Answer(QStringLiteral("simctl listapps"), simulator->state, simulator->root.root())
            .play([&] {
                // Listing needs a booted simulator; a shut-down one gets the 405 refusal.
                if (!simulator->isBooted())
                    return Simctl::simulatorError(
                            405, QStringLiteral("Unable to lookup in current state: Shutdown"));
                const QString runtime = QStringLiteral(
                        "/Library/Developer/CoreSimulator/Volumes/iOS_22E238/Library/Developer/"
                        "CoreSimulator/"
                        "Profiles/Runtimes/iOS "
                        "18.4.simruntime/Contents/Resources/RuntimeRoot/Applications");
                // A QMap keyed by bundle identifier prints the entries sorted by key, so
                // com.apple.Preferences comes before com.apple.mobilesafari; an installed app with
                // a system app's identifier replaces that entry.
                QMap<QString, QString> entries{
                        {QStringLiteral("com.apple.mobilesafari"),
                         listEntry(QStringLiteral("com.apple.mobilesafari"),
                                   QStringLiteral("System"),
                                   QStringLiteral("MobileSafari"),
                                   runtime + QStringLiteral("/MobileSafari.app"))},
                        {QStringLiteral("com.apple.Preferences"),
                         listEntry(QStringLiteral("com.apple.Preferences"),
                                   QStringLiteral("System"),
                                   QStringLiteral("Preferences"),
                                   runtime + QStringLiteral("/Preferences.app"))},
                };
                const QJsonObject installed = simulator->installedApps();
                for (auto it = installed.begin(); it != installed.end(); ++it) {
                    const QJsonObject app = it.value().toObject();
                    entries.insert(it.key(),
                                   listEntry(it.key(),
                                             QStringLiteral("User"),
                                             app.value(QLatin1String("name")).toString(),
                                             app.value(QLatin1String("path")).toString()));
                }
                QString text = QStringLiteral("{\n");
                for (const QString &entry : std::as_const(entries))
                    text += entry;
                text += QStringLiteral("}\n");
                return GeneratedAnswer{text.toUtf8(), {}, 0};
            });
}

int install(const Invocation &invocation, const QStringList &arguments)
{
    auto simulator = findSimulator(invocation, arguments.value(0));
    if (!simulator)
        return simulator.error();
    // The bundle path is made absolute against the current folder before the answer runs, so the
    // path recorded in the state does not depend on where later tools run.
    const QString bundlePath
            = QDir::cleanPath(QDir::current().absoluteFilePath(arguments.value(1)));
    return Answer(QStringLiteral("simctl install"), simulator->state, simulator->root.root())
            .play([&] {
                if (!simulator->isBooted())
                    return Simctl::simulatorError(
                            405, QStringLiteral("Unable to lookup in current state: Shutdown"));
                const auto bundle = BuiltApp::read(bundlePath);
                // A bundle that cannot be read, or that has no identifier, is refused with POSIX
                // code 2 and status 2 before anything is copied.
                if (!bundle || bundle->bundleIdentifier.isEmpty())
                    return GeneratedAnswer{
                            {},
                            simError(QStringLiteral("NSPOSIXErrorDomain"),
                                     2,
                                     QStringLiteral("Failed to get bundle ID from %1")
                                             .arg(bundlePath))
                                    .toUtf8(),
                            2};
                const QString name = QFileInfo(bundlePath).fileName();
                // The copy goes to Applications/<bundle id>/<bundle folder>, e.g.
                // .../Applications/com.example.SampleApp/SampleApp.app.
                const QString target = simulator->applicationsFolder() + QLatin1Char('/')
                        + bundle->bundleIdentifier + QLatin1Char('/') + name;
                if (auto copied = BuiltApp::copy(bundlePath, target); !copied)
                    return GeneratedAnswer{{}, copied.error().toUtf8() + '\n', 1};
                simulator->change([&](QJsonObject &entry) {
                    // The recorded name is the bundle folder's name without its extension:
                    // "SampleApp.app" gives "SampleApp".
                    BuiltApp::recordInstalled(
                            entry,
                            bundle->bundleIdentifier,
                            {{QStringLiteral("path"), target},
                             {QStringLiteral("name"), QFileInfo(name).completeBaseName()}});
                });
                return GeneratedAnswer{};
            });
}

int uninstall(const Invocation &invocation, const QStringList &arguments)
{
    auto simulator = findSimulator(invocation, arguments.value(0));
    if (!simulator)
        return simulator.error();
    const QString bundleIdentifier = arguments.value(1);
    return Answer(QStringLiteral("simctl uninstall"), simulator->state, simulator->root.root())
            .play([&] {
                if (!simulator->isBooted())
                    return Simctl::simulatorError(
                            405, QStringLiteral("Unable to lookup in current state: Shutdown"));
                // Removing an app that is not there is no error.
                QDir(simulator->applicationsFolder() + QLatin1Char('/') + bundleIdentifier)
                        .removeRecursively();
                simulator->change([&](QJsonObject &entry) {
                    BuiltApp::recordInstalled(entry, bundleIdentifier, {});
                });
                return GeneratedAnswer{};
            });
}

int launch(const Invocation &invocation, const QStringList &arguments)
{
    // launch [--console|--console-pty] [--terminate-running-process] UDID BUNDLE ARGS…; the
    // stand-in always keeps the console attached.
    qsizetype index = 0;
    bool terminateRunning = false;
    // Options are read only up to the UDID: every argument starting with "--" is skipped, and only
    // --terminate-running-process has an effect. "--console --terminate-running-process U B x"
    // gives UDID U, bundle B and app arguments ["x"].
    while (index < arguments.size() && arguments.at(index).startsWith(QLatin1String("--"))) {
        if (arguments.at(index++) == QLatin1String("--terminate-running-process"))
            terminateRunning = true;
    }
    auto simulator = findSimulator(invocation, arguments.value(index));
    if (!simulator)
        return simulator.error();
    const QString bundleIdentifier = arguments.value(index + 1);
    const QStringList appArguments = arguments.mid(index + 2);

    const Answer answer(QStringLiteral("simctl launch"), simulator->state, simulator->root.root());
    // When the knobs replace the answer, nothing is launched and play gets no generator.
    if (answer.replacesAnswer())
        return answer.play({});
    // The launch is no GeneratedAnswer, so the answer is only prepared here; the checks below
    // report their own errors through fail.
    answer.prepare();

    if (!simulator->isBooted())
        return stateError(QStringLiteral("Unable to lookup in current state: Shutdown"));
    const QJsonObject app = simulator->installedApps().value(bundleIdentifier).toObject();
    const auto bundle = BuiltApp::read(app.value(QLatin1String("path")).toString());
    // An identifier missing from installedApps gives an empty entry and an empty path. An unknown
    // app and an unreadable bundle therefore get the same refusal with status 4.
    if (app.isEmpty() || !bundle) {
        return fail(simError(QStringLiteral("FBSOpenApplicationServiceErrorDomain"),
                             4,
                             QStringLiteral("The request to open \"%1\" failed.\nUnderlying error "
                                            "(domain=FBSOpenApplicationErrorDomain, "
                                            "code=4):\n\tThe operation couldn\u2019t be completed. "
                                            "Application info provider "
                                            "(FBSApplicationLibrary) returned nil for \"%1\"")
                                     .arg(bundleIdentifier)),
                    4);
    }
    // The pid recorded by this app's last launch; a missing "launchedPid" reads as 0.
    if (terminateRunning)
        AttachedLaunch::terminateEarlier(app.value(QLatin1String("launchedPid")).toInteger(),
                                         bundle->executablePath);

    AttachedLaunch::Request request;
    request.executablePath = bundle->executablePath;
    request.arguments = appArguments;
    // The prefix is simctl's convention for environment variables meant for the launched app.
    request.childEnvironmentPrefix = QStringLiteral("SIMCTL_CHILD_");
    request.passedThrough = {QStringLiteral("NSUnbufferedIO")};
    if (!bundle->behaviour.value(QLatin1String("noLaunchConfirmation")).toBool()) {
        // The line simctl prints on launch, e.g. "com.example.SampleApp: 4321"; a bundle whose
        // behaviour sets noLaunchConfirmation gets no such line.
        request.announcement = [bundleIdentifier](qint64 pid) {
            return QStringLiteral("%1: %2\n").arg(bundleIdentifier).arg(pid).toUtf8();
        };
    }
    // The child's pid goes into the state as soon as it starts, so that a later launch with
    // --terminate-running-process can find it.
    request.started = [&](qint64 pid) {
        simulator->change([&](QJsonObject &entry) {
            BuiltApp::recordInstalled(
                    entry, bundleIdentifier, {{QStringLiteral("launchedPid"), pid}});
        });
    };
    return AttachedLaunch::run(request);
}

// Each static Registration adds its subcommand by name when the program starts, so no central list
// has to name it.
const Simctl::Registration bootRegistration(QStringLiteral("boot"), [](const Simctl::Call &call) {
    return boot(call.invocation, call.arguments);
});
const Simctl::Registration bootStatusRegistration(QStringLiteral("bootstatus"),
                                                  [](const Simctl::Call &call) {
                                                      return bootStatus(call.invocation,
                                                                        call.arguments);
                                                  });
const Simctl::Registration listAppsRegistration(QStringLiteral("listapps"),
                                                [](const Simctl::Call &call) {
                                                    return listApps(call.invocation,
                                                                    call.arguments);
                                                });
const Simctl::Registration installRegistration(QStringLiteral("install"),
                                               [](const Simctl::Call &call) {
                                                   return install(call.invocation, call.arguments);
                                               });
const Simctl::Registration uninstallRegistration(QStringLiteral("uninstall"),
                                                 [](const Simctl::Call &call) {
                                                     return uninstall(call.invocation,
                                                                      call.arguments);
                                                 });
const Simctl::Registration launchRegistration(QStringLiteral("launch"),
                                              [](const Simctl::Call &call) {
                                                  return launch(call.invocation, call.arguments);
                                              });

} // namespace

/*
 * Lays out the application bundles a build makes, and plays the app when the tool is started as
 * one. make writes Info.plist, links the executable to the tool, and stores the behaviour JSON in
 * the bundle. read finds either layout again, and behaviourFor finds the behaviour file near the
 * path the tool was started under. run then prints the lines the behaviour asks for and either
 * exits or waits for a signal. Output may be held in a static buffer that the SIGINT and SIGTERM
 * handlers flush before re-raising, so held lines still appear when the app is ended.
 */
#include "BuiltApp.h"

#include "InfoPlist.h"
#include "Invocation.h"
#include "RootLayout.h"
#include "SignalLog.h"
#include "StandinFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The iOS layout keeps this file in the bundle's root, and macOS keeps it in Contents/Resources.
const char behaviourFileName[] = "xcode-standin-app.json";

// Set by run and read by print and the signal handlers; the pointer stays null until run sets it.
bool s_buffered = false;
QByteArray *s_heldOutput = nullptr;

// Uses write(2) directly so it can be called from a signal handler. The buffer is not cleared,
// which is why each path calls it just before the process ends.
void flushHeldOutput()
{
    if (s_heldOutput && !s_heldOutput->isEmpty())
        (void)!::write(STDOUT_FILENO,
                       s_heldOutput->constData(),
                       static_cast<size_t>(s_heldOutput->size()));
}

// Logs and flushes, then restores the default action and re-raises, so the process ends by SIGINT
// itself and its parent sees that signal.
extern "C" void appInterrupted(int)
{
    SignalLog::write("INT\n", 4);
    flushHeldOutput();
    ::signal(SIGINT, SIG_DFL);
    ::raise(SIGINT);
}

// Only logs, and the process goes on running.
extern "C" void appInterruptIgnored(int)
{
    SignalLog::write("INT\n", 4);
}

// Ends the process by SIGTERM the same way appInterrupted does for SIGINT.
extern "C" void appTerminated(int)
{
    SignalLog::write("TERM\n", 5);
    flushHeldOutput();
    ::signal(SIGTERM, SIG_DFL);
    ::raise(SIGTERM);
}

void print(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (s_buffered)
        s_heldOutput->append(bytes);
    else
        Output::standardOutput(bytes);
}

// The signal "exitSignal" names, 0 for none.
int exitSignal(const QJsonValue &value)
{
    // A number is taken as it is. A name must be one of the listed ones, and any other string or
    // an absent value gives 0, meaning no signal.
    if (value.isDouble())
        return value.toInt();
    static const QList<std::pair<QString, int>> names{
            {QStringLiteral("SIGTRAP"), SIGTRAP},
            {QStringLiteral("SIGABRT"), SIGABRT},
            {QStringLiteral("SIGSEGV"), SIGSEGV},
            {QStringLiteral("SIGBUS"), SIGBUS},
            {QStringLiteral("SIGILL"), SIGILL},
            {QStringLiteral("SIGKILL"), SIGKILL},
    };
    for (const auto &[name, number] : names) {
        if (value.toString() == name)
            return number;
    }
    return 0;
}

QString behaviourPath(const QString &bundlePath, BuiltApp::Layout layout)
{
    return layout == BuiltApp::Layout::macOS
            ? bundlePath + QStringLiteral("/Contents/Resources/") + QLatin1String(behaviourFileName)
            : bundlePath + QLatin1Char('/') + QLatin1String(behaviourFileName);
}

// An unreadable, oversized or non-object file gives an empty object.
QJsonObject readObject(const QString &path)
{
    const auto data = OwnFiles::read(path, StandinFiles::maximumSmallFileSize);
    return data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
}

} // namespace

namespace BuiltApp {

std::expected<QString, QString> make(const QString &folder,
                                     const QString &name,
                                     const QString &bundleIdentifier,
                                     Layout layout,
                                     const QJsonObject &behaviour)
{
    // For example, folder F, name Notes and the macOS layout give executable
    // F/Notes.app/Contents/MacOS/Notes, while iOS gives F/Notes.app/Notes.
    const QString bundle = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    const QString contents
            = layout == Layout::macOS ? bundle + QStringLiteral("/Contents") : bundle;
    const QString executable = layout == Layout::macOS ? contents + QStringLiteral("/MacOS/") + name
                                                       : contents + QLatin1Char('/') + name;
    const QMap<QString, QString> info{
            {QStringLiteral("CFBundleExecutable"), name},
            {QStringLiteral("CFBundleIdentifier"), bundleIdentifier},
            {QStringLiteral("CFBundleName"), name},
            {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")},
            {QStringLiteral("CFBundleVersion"), QStringLiteral("1")},
    };
    // Info.plist, the link and the behaviour file are written in that order. A failure returns at
    // once and leaves the earlier ones in place.
    if (auto written = InfoPlist::write(contents + QStringLiteral("/Info.plist"), info); !written)
        return std::unexpected(written.error());
    if (auto linked = RootLayout::linkTool(executable); !linked)
        return std::unexpected(linked.error());
    const QString behaviourFile = behaviourPath(bundle, layout);
    // Creates the behaviour file's folder, which for macOS is Contents/Resources.
    QDir().mkpath(QFileInfo(behaviourFile).absolutePath());
    QFile file(behaviourFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::unexpected(QStringLiteral("cannot write %1").arg(behaviourFile));
    file.write(QJsonDocument(behaviour).toJson());
    return bundle;
}

std::expected<BundleInfo, QString> read(const QString &bundlePath)
{
    // macOS is tried first, so a folder with Contents/Info.plist is read as a macOS bundle even if
    // it also has a root Info.plist.
    for (const Layout layout : {Layout::macOS, Layout::iOS}) {
        const QString contents
                = layout == Layout::macOS ? bundlePath + QStringLiteral("/Contents") : bundlePath;
        if (!QFileInfo::exists(contents + QStringLiteral("/Info.plist")))
            continue;
        const auto info = InfoPlist::read(contents + QStringLiteral("/Info.plist"));
        if (!info)
            return std::unexpected(info.error());
        const QString name = info->value(QStringLiteral("CFBundleExecutable"));
        const QString executable = layout == Layout::macOS
                ? contents + QStringLiteral("/MacOS/") + name
                : contents + QLatin1Char('/') + name;
        // A bundle without a behaviour file yields an empty behaviour.
        return BundleInfo{info->value(QStringLiteral("CFBundleIdentifier")),
                          executable,
                          readObject(behaviourPath(bundlePath, layout))};
    }
    return std::unexpected(QStringLiteral("%1 holds no Info.plist").arg(bundlePath));
}

std::expected<void, QString> copy(const QString &from, const QString &to)
{
    // Any earlier copy at the destination is removed first, so nothing stale survives.
    if (QFileInfo::exists(to))
        QDir(to).removeRecursively();
    if (!QDir().mkpath(to))
        return std::unexpected(QStringLiteral("cannot create %1").arg(to));
    QDirIterator it(from,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The source's path below `from` is kept. For example, /a/X.app/Info.plist copied to
        // /b/X.app becomes /b/X.app/Info.plist.
        const QString target = to + source.mid(from.size());
        const QFileInfo info(source);
        // The link text is recreated as it is, so a copied executable still points to the tool.
        // readlink does not add a terminator, hence the one byte kept free and the explicit
        // length.
        if (info.isSymLink()) {
            char text[4096];
            const ssize_t length
                    = ::readlink(QFile::encodeName(source).constData(), text, sizeof text - 1);
            if (length < 0
                || ::symlink(QByteArray(text, length).constData(),
                             QFile::encodeName(target).constData())
                        != 0)
                return std::unexpected(QStringLiteral("cannot copy the link %1").arg(source));
        } else if (info.isDir()) {
            QDir().mkpath(target);
        } else if (!info.isFile()) {
            // A pipe or a device in a bundle would hold the copy for ever.
            return std::unexpected(
                    QStringLiteral("cannot copy %1: it is not a regular file").arg(source));
        } else if (!QFile::copy(source, target)) {
            return std::unexpected(QStringLiteral("cannot copy %1").arg(source));
        }
    }
    return {};
}

// Fields are merged key by key into the existing record. For example, {"pid":5} added to
// {"path":"p"} gives both, and an empty `fields` deletes the record.
void recordInstalled(QJsonObject &entry, const QString &bundleIdentifier, const QJsonObject &fields)
{
    QJsonObject apps = entry.value(QLatin1String("installedApps")).toObject();
    if (fields.isEmpty()) {
        apps.remove(bundleIdentifier);
    } else {
        QJsonObject app = apps.value(bundleIdentifier).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            app.insert(it.key(), it.value());
        apps.insert(bundleIdentifier, app);
    }
    entry.insert(QStringLiteral("installedApps"), apps);
}

// The first path serves an executable in the bundle root (iOS), and the second one in
// Contents/MacOS (macOS). Without either file the result is nullopt.
std::optional<QJsonObject> behaviourFor(const Invocation &invocation)
{
    const QString folder = QFileInfo(invocation.invokedPath).absolutePath();
    for (const QString &candidate :
         {folder + QLatin1Char('/') + QLatin1String(behaviourFileName),
          folder + QStringLiteral("/../Resources/") + QLatin1String(behaviourFileName)}) {
        if (QFileInfo::exists(candidate))
            return readObject(candidate);
    }
    return std::nullopt;
}

int run(const Invocation &invocation, const QJsonObject &behaviour)
{
    // The buffer is static so the handlers' pointer stays valid while run waits without returning.
    static QByteArray heldOutput;
    s_heldOutput = &heldOutput;
    // Output is held unless NSUnbufferedIO is exactly "YES".
    s_buffered = qEnvironmentVariable("NSUnbufferedIO") != QLatin1String("YES");
    // However it crashes, it leaves no core file behind.
    ::prctl(PR_SET_DUMPABLE, 0);

    // The log and handlers are set up before anything is printed, so a signal during printing is
    // still logged and the held output flushed.
    if (const QString log = behaviour.value(QLatin1String("signalLog")).toString(); !log.isEmpty())
        SignalLog::open(log);
    ::signal(SIGINT,
             behaviour.value(QLatin1String("ignoresInterrupt")).toBool() ? appInterruptIgnored
                                                                         : appInterrupted);
    ::signal(SIGTERM, appTerminated);

    // For example, arguments -a and b print "Notes arguments: [-a] [b]".
    QStringList quoted;
    for (const QString &argument : invocation.arguments)
        quoted << QLatin1Char('[') + argument + QLatin1Char(']');
    print(QStringLiteral("%1 arguments: %2").arg(invocation.name, quoted.join(QLatin1Char(' '))));
    const QJsonArray names = behaviour.value(QLatin1String("printEnvironment")).toArray();
    for (const QJsonValue &name : names) {
        const QByteArray variable = name.toString().toUtf8();
        print(qEnvironmentVariableIsSet(variable.constData())
                      ? QStringLiteral("%1=%2").arg(name.toString(),
                                                    qEnvironmentVariable(variable.constData()))
                      : QStringLiteral("%1 unset").arg(name.toString()));
    }
    const QJsonArray lines = behaviour.value(QLatin1String("outputLines")).toArray();
    for (const QJsonValue &line : lines)
        print(line.toString());

    // Held output is flushed before any raised signal ends the process. If the signal's default
    // action does not end it, the exit status is returned as usual.
    if (!behaviour.value(QLatin1String("runsUntilStopped")).toBool()) {
        flushHeldOutput();
        if (const int signal = exitSignal(behaviour.value(QLatin1String("exitSignal")))) {
            ::signal(signal, SIG_DFL);
            ::raise(signal);
        }
        return behaviour.value(QLatin1String("exitStatus")).toInt(0);
    }
    // Only a signal ends the loop. With ignoresInterrupt, SIGINT just logs, pause returns, and the
    // loop waits again.
    for (;;)
        ::pause();
}

} // namespace BuiltApp

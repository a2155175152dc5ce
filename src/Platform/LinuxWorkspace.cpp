/*
 * Opens application bundles by reading Contents/Info.plist for the executable and identifier. It
 * then either returns a live instance with the same identifier or starts the executable as a child
 * QProcess whose standard streams go to the null device. Each started process is kept in m_running
 * with its LinuxRunningApplication, and its finished signal leads to processEnded. processEnded
 * drops the entry, marks the application terminated, ends its group when it was quitting, and
 * emits applicationTerminated. The destructor kills whatever still runs without reporting
 * anything.
 */
#include "LinuxWorkspace.h"

#include "ChildEnvironment.h"
#include "ChildGroup.h"
#include "ChildLifetime.h"
#include "ProcessStartup.h"
#include "PropertyList.h"

#include <QFileInfo>
#include <QVariantMap>

#include <csignal>

namespace {

QString bundlePath(const QUrl &applicationURL)
{
    QString path = applicationURL.toLocalFile();
    // Trailing slashes are cut so the path names the bundle folder itself, e.g. "/opt/App.app/"
    // becomes "/opt/App.app"; size > 1 leaves a bare "/" alone.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

struct BundleInfo
{
    QString executablePath;
    QString bundleIdentifier;
};

std::expected<BundleInfo, WorkspaceError> readBundle(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return std::unexpected(WorkspaceError::applicationNotFound(path));
    const auto info = PropertyList::fromFile(path + QStringLiteral("/Contents/Info.plist"));
    if (!info)
        return std::unexpected(WorkspaceError::invalidBundle(path, info.error().description()));
    const QVariantMap values = info->toMap();
    const QString executable = values.value(QStringLiteral("CFBundleExecutable")).toString();
    // Rejecting '/' and ".." keeps the executable inside Contents/MacOS; a name such as "../x"
    // could not escape it.
    if (executable.isEmpty() || executable.contains(QLatin1Char('/'))
        || executable == QLatin1String("..")) {
        return std::unexpected(WorkspaceError::invalidBundle(
                path, QStringLiteral("its Info.plist names no executable.")));
    }
    const QString executablePath = path + QStringLiteral("/Contents/MacOS/") + executable;
    if (!QFileInfo(executablePath).isExecutable()) {
        return std::unexpected(WorkspaceError::invalidBundle(
                path,
                QStringLiteral("its executable “%1” is missing or cannot be run.")
                        .arg(executable)));
    }
    return BundleInfo{executablePath,
                      values.value(QStringLiteral("CFBundleIdentifier")).toString()};
}

} // namespace

LinuxWorkspace::LinuxWorkspace(QObject *parent)
    : Workspace(parent)
{ }

LinuxWorkspace::~LinuxWorkspace()
{
    // Their processes end with us; nothing is reported to a workspace that is going away.
    for (const Entry &entry : std::as_const(m_running)) {
        // Disconnected first: kill() leads to finished, and processEnded would then change
        // m_running during this loop and emit from a workspace being destroyed.
        QObject::disconnect(entry.process, nullptr, this, nullptr);
        if (entry.process->state() != QProcess::NotRunning) {
            // The group is killed before the process itself so that what the app started ends too;
            // waitForFinished reaps it before the delete.
            entry.application->group()->signal(SIGKILL);
            entry.process->kill();
            entry.process->waitForFinished();
        }
        delete entry.process;
    }
}

QCoro::Task<Workspace::OpenResult> LinuxWorkspace::openApplication(
        QUrl applicationURL, WorkspaceOpenConfiguration configuration)
{
    const QString path = bundlePath(applicationURL);
    const auto bundle = readBundle(path);
    if (!bundle)
        co_return std::unexpected(bundle.error());

    // Reuse happens only for a known identifier, because an empty one would match every
    // unidentified bundle. Instances that are quitting are skipped, so the caller never gets one
    // that is about to end.
    if (!configuration.createsNewApplicationInstance && !bundle->bundleIdentifier.isEmpty()) {
        for (const Entry &entry : std::as_const(m_running)) {
            const auto &application = entry.application;
            if (application->bundleIdentifier() == bundle->bundleIdentifier
                && !application->isTerminated() && !application->isQuitting()) {
                if (configuration.activates)
                    application->activate();
                co_return SharedHandle<RunningApplication>(application);
            }
        }
    }

    auto *process = new QProcess(this);
    process->setProgram(bundle->executablePath);
    process->setArguments(configuration.arguments);
    process->setProcessEnvironment(configuration.environment
                                           ? ChildEnvironment::exactly(*configuration.environment)
                                           : QProcessEnvironment::systemEnvironment());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    ChildLifetime::start(*process);

    // The coroutine suspends at the await, and the workspace or the process may be destroyed
    // meanwhile; these guarded pointers are checked on resuming.
    const QPointer<LinuxWorkspace> self(this);
    const QPointer<QProcess> watched(process);
    const auto started = co_await ProcessStartup::waitUntilStarted(process);
    if (!self || !watched)
        co_return std::unexpected(
                WorkspaceError::launchFailed(path, QStringLiteral("the workspace went away.")));
    if (!started) {
        // A process that failed to start never enters m_running, so nothing else would delete it.
        process->deleteLater();
        co_return std::unexpected(WorkspaceError::launchFailed(path, started.error()));
    }

    auto application = std::make_shared<LinuxRunningApplication>(process, bundle->bundleIdentifier);
    m_running.append(Entry{process, application});
    // Connected only after the append, so that processEnded finds the entry.
    connect(process, &QProcess::finished, this, [this, process] { processEnded(process); });
    // A process that ended during the await already emitted finished with no one listening.
    // Calling processEnded here removes it, and the returned handle reports it as terminated.
    if (process->state() == QProcess::NotRunning) {
        // Ended before we were listening.
        processEnded(process);
    } else if (configuration.activates) {
        application->activate();
    }
    co_return SharedHandle<RunningApplication>(std::move(application));
}

QList<std::shared_ptr<RunningApplication>> LinuxWorkspace::runningApplications(
        const QString &bundleIdentifier) const
{
    QList<std::shared_ptr<RunningApplication>> matches;
    for (const Entry &entry : m_running) {
        if (entry.application->bundleIdentifier() == bundleIdentifier
            && !entry.application->isTerminated())
            matches.append(entry.application);
    }
    return matches;
}

void LinuxWorkspace::processEnded(QProcess *process)
{
    // Only the first entry for the process is handled; a process not listed, such as one already
    // handled, changes nothing.
    for (qsizetype index = 0; index < m_running.size(); ++index) {
        if (m_running[index].process != process)
            continue;
        // The entry is copied out, so its shared application outlives its removal through the emit
        // below.
        const Entry entry = m_running.takeAt(index);
        // An app that was asked to quit takes what it started with it.
        if (entry.application->isQuitting())
            ChildLifetime::endGroup(entry.application->group());
        entry.application->markTerminated();
        // deleteLater, as this usually runs inside the process's own finished signal.
        entry.process->deleteLater();
        Q_EMIT applicationTerminated(entry.application->processIdentifier());
        return;
    }
}

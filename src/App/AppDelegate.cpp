#include "AppDelegate.h"

#include "App/AppCoordinator.h"
#include "App/StatusItemController.h"
#include "Commands/QuillstemCommandServer.h"
#include "Commands/QuillstemCommandServerError.h"
#include "Commands/QuillstemSocketPaths.h"
#include "Platform/CrashReportingClient.h"
#include "Platform/SystemLog.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTimer>
#include <QWindow>

#include <algorithm>

AppDelegate::AppDelegate(QuillstemPreferences *preferences,
                         ApplicationPresenceController applicationPresenceController,
                         AppEnvironment environment,
                         QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_applicationPresenceController(std::move(applicationPresenceController))
    , m_environment(std::move(environment))
{ }

AppDelegate::~AppDelegate()
{
    // The stores write through the folder this copy holds until they are gone.
    m_coordinator.reset();
}

void AppDelegate::applyLaunchPresence(const QuillstemPreferences &preferences,
                                      const ApplicationPresenceController &presence)
{
    const ActivationPolicy wanted
            = preferences.showsDockIcon() ? ActivationPolicy::regular : ActivationPolicy::accessory;
    if (presence.activationPolicyProvider() == wanted)
        return;
    if (presence.activationPolicySetter(wanted))
        return;
    if (presence.activationPolicyProvider() != ActivationPolicy::accessory) {
        // Whatever this answers, the entry goes on.
        [[maybe_unused]] const bool accepted
                = presence.activationPolicySetter(ActivationPolicy::accessory);
    }
}

AppDelegate::Launch AppDelegate::applicationDidFinishLaunching(
        const QProcessEnvironment &environment, const QStringList &arguments)
{
    if (m_coordinator)
        return Launch::running;
    // A test host gets the event loop and nothing else: no reporting, no status item, no socket.
    if (environment.contains(QStringLiteral("XCTestConfigurationFilePath")))
        return Launch::running;
    const bool commandLineLaunch = arguments.contains(QStringLiteral("--quillstem-cli-launch"));
    if (const std::optional<Launch> ended = claimApplicationFolder(commandLineLaunch))
        return *ended;
    CrashReportingClient::start();
    m_coordinator = std::make_unique<AppCoordinator>(
            m_preferences, m_applicationPresenceController, m_environment);
    m_coordinator->start(!commandLineLaunch);
    const QuillstemCommandServer *server = m_coordinator->commandServer();
    if (server->isListening()) {
        m_instance->recordServedSocket(server->socketPath());
        m_servedSocketRecorded = true;
    } else {
        m_unservedRecorded = m_coordinator->commandChannel()->failure().value_or(QString());
        m_instance->recordUnserved(m_unservedRecorded);
    }
    // A copy waiting to look at the folder may now: the socket is served, or never will be.
    m_instance->endStartUp();
    // The command that started it would start one more copy at each call, each waiting in vain.
    if (commandLineLaunch && !server->isListening())
        return Launch::unserved;
    followHolding();
    return Launch::running;
}

std::optional<AppDelegate::Launch> AppDelegate::claimApplicationFolder(bool commandLineLaunch)
{
    auto claimed = InstanceLock::claim(m_environment.paths.applicationFolder());
    if (!claimed) {
        // Without the folder no store may be made: another copy may be writing the same files.
        SystemLog::write(claimed.error());
        return Launch::unserved;
    }
    if (claimed->isOurs()) {
        m_instance = std::move(*claimed);
        followReopenRequests();
        followApplicationFolder();
        return std::nullopt;
    }
    const std::optional<InstanceLock::Holder> holder = claimed->holder();
    if (holder && holder->quitting) {
        // Its socket is gone or about to go: nothing listens there for long.
        SystemLog::write(QStringLiteral("Quillstem command server unavailable: another Quillstem "
                                        "(pid %1) holds %2 and is quitting.")
                                 .arg(holder->pid)
                                 .arg(m_environment.paths.applicationFolder()));
    } else if (holder && !holder->socket && holder->unserved) {
        SystemLog::write(QStringLiteral("Quillstem command server unavailable: another Quillstem "
                                        "(pid %1) holds %2 and serves no socket: %3")
                                 .arg(holder->pid)
                                 .arg(m_environment.paths.applicationFolder(), *holder->unserved));
    } else {
        // What a copy without the socket has always said, so that whoever reads the log for it
        // finds it; it names the socket that answers, which is the holder's.
        const QString socketPath = holder && holder->socket
                ? *holder->socket
                : QuillstemSocketPaths::socketPath(m_environment.paths,
                                                   m_environment.processEnvironment);
        SystemLog::write(QStringLiteral("Quillstem command server unavailable: ")
                         + QuillstemCommandServerError::alreadyRunning(socketPath).description());
    }
    // The tool that started this copy learns whom it deferred to from this, not from prose.
    if (holder) {
        QJsonObject told{{QStringLiteral("pid"), holder->pid}};
        if (holder->socket)
            told.insert(QStringLiteral("socket"), *holder->socket);
        if (holder->unserved)
            told.insert(QStringLiteral("unserved"), *holder->unserved);
        if (holder->quitting)
            told.insert(QStringLiteral("quitting"), true);
        SystemLog::report({{QStringLiteral("holder"), told}});
    }
    if (!commandLineLaunch)
        (void)claimed->requestReopen();
    return Launch::deferred;
}

void AppDelegate::followReopenRequests()
{
    m_reopenRequests = new QFileSystemWatcher({m_instance->filePath()}, this);
    connect(m_reopenRequests, &QFileSystemWatcher::fileChanged, this, [this] {
        checkHolding();
        if (m_instance && !m_folderLost && m_instance->takeReopenRequest())
            applicationShouldHandleReopen(hasVisibleWindows());
    });
}

void AppDelegate::followApplicationFolder()
{
    // A rename or deletion of the folder shows in its parent; a watch on the folder itself sees
    // its own removal where the parent's cannot be watched. A rename further up shows in neither:
    // the slow check sees it.
    m_applicationFolder = new QFileSystemWatcher(this);
    watchAgain(m_applicationFolder, applicationFolderWatched());
    connect(m_applicationFolder, &QFileSystemWatcher::directoryChanged, this, [this] {
        checkHolding();
    });
}

QStringList AppDelegate::applicationFolderWatched() const
{
    const QString folder = m_environment.paths.applicationFolder();
    return {folder, QFileInfo(QDir::cleanPath(folder)).path()};
}

void AppDelegate::watchAgain(QFileSystemWatcher *watcher, const QStringList &paths)
{
    // A watch goes with what it watched: a folder deleted and made again is watched anew.
    for (const QString &path : paths) {
        if (!watcher->files().contains(path) && !watcher->directories().contains(path)
            && QFileInfo::exists(path))
            watcher->addPath(path);
    }
}

void AppDelegate::followHolding()
{
    const QString socketPath = m_coordinator->commandServer()->socketPath();
    m_socketFolder = new QFileSystemWatcher(this);
    watchAgain(m_socketFolder, {QFileInfo(socketPath).path()});
    connect(m_socketFolder, &QFileSystemWatcher::directoryChanged, this, [this] {
        checkHolding();
    });
    const QString environmentPeriod
            = m_environment.processEnvironment.value(QStringLiteral("QUILLSTEM_CHECK_PERIOD_MS"));
    const QString environmentSettle
            = m_environment.processEnvironment.value(QStringLiteral("QUILLSTEM_SETTLE_MS"));
    if (const int period = environmentPeriod.toInt(); period > 0)
        m_checkPeriod = std::chrono::milliseconds(period);
    if (const int settle = environmentSettle.toInt(); settle > 0)
        m_settle = std::chrono::milliseconds(settle);
    m_check = new QTimer(this);
    m_check->setTimerType(Qt::PreciseTimer);
    connect(m_check, &QTimer::timeout, this, &AppDelegate::checkHolding);
    m_check->start(m_checkPeriod);
}

void AppDelegate::checkHolding()
{
    if (!m_instance || m_folderLost || m_terminating || !m_coordinator)
        return;
    // Leaving a folder in the moment a link to it takes its place would end a run for nothing:
    // the path has to stay away for a while first.
    if (!m_instance->isAtItsPath()) {
        if (!m_folderAway) {
            m_folderAway = QDeadlineTimer(m_settle, Qt::PreciseTimer);
            SystemLog::write(QStringLiteral("Quillstem's folder %1 does not lead to the folder it "
                                            "holds; Quillstem gives it %2 ms to come back.")
                                     .arg(m_environment.paths.applicationFolder())
                                     .arg(m_settle.count()));
            QTimer::singleShot(m_settle, Qt::PreciseTimer, this, &AppDelegate::checkHolding);
            return;
        }
        if (!m_folderAway->hasExpired())
            return;
        leaveLostApplicationFolder();
        return;
    }
    if (m_folderAway) {
        m_folderAway.reset();
        SystemLog::write(QStringLiteral("Quillstem's folder %1 leads to the folder it holds again.")
                                 .arg(m_environment.paths.applicationFolder()));
    }
    watchAgain(m_applicationFolder, applicationFolderWatched());
    // Deleted by a clean-up of lock files, the file is made again: later copies still learn where
    // the holder answers and can still ask it to reopen.
    if (m_instance->renewFile())
        m_reopenRequests->removePath(m_instance->filePath());
    watchAgain(m_reopenRequests, {m_instance->filePath()});
    serveSocket();
}

void AppDelegate::serveSocket()
{
    QuillstemCommandServer *server = m_coordinator->commandServer();
    const QString socketPath = server->socketPath();
    if (server->isListening() && !server->isOrphaned()) {
        watchAgain(m_socketFolder, {QFileInfo(socketPath).path()});
        return;
    }
    const bool wasListening = server->isListening();
    AppCommandChannel *channel = m_coordinator->commandChannel();
    if (!channel->listenAgainWhenOrphaned()) {
        const QString reason = channel->failure().value_or(QString());
        // Written only when it changed: the file's watcher would bring every write back here.
        if (m_servedSocketRecorded || reason != m_unservedRecorded) {
            m_instance->recordUnserved(reason);
            m_unservedRecorded = reason;
            m_servedSocketRecorded = false;
        }
        watchAgain(m_socketFolder, {QFileInfo(socketPath).path()});
        return;
    }
    SystemLog::write(wasListening ? QStringLiteral("Quillstem made its socket %1 again: it had "
                                                   "been deleted or replaced.")
                                            .arg(socketPath)
                                  : QStringLiteral("Quillstem serves its socket %1 now: what "
                                                   "stood in its way is gone.")
                                            .arg(socketPath));
    m_instance->recordServedSocket(socketPath);
    m_servedSocketRecorded = true;
    m_unservedRecorded.clear();
    watchAgain(m_socketFolder, {QFileInfo(socketPath).path()});
}

void AppDelegate::leaveLostApplicationFolder()
{
    m_folderLost = true;
    if (m_check)
        m_check->stop();
    const QString folder = m_environment.paths.applicationFolder();
    const QString now = m_instance->heldFolderNow();
    const bool deleted = now.isEmpty() || now.endsWith(QStringLiteral(" (deleted)"));
    SystemLog::write(
            QStringLiteral("Quillstem's folder %1 was moved, replaced or deleted while Quillstem "
                           "ran. This Quillstem stops answering, ends what it runs and quits; %2 "
                           "Start Quillstem again to use %1.")
                    .arg(folder,
                         deleted ? QStringLiteral("the folder it held is deleted, so what it still "
                                                  "had to record is lost.")
                                 : QStringLiteral("what it still records goes into the folder it "
                                                  "held, now %1.")
                                           .arg(now)));
    // Nothing more is answered for a folder this copy no longer stands for.
    if (m_coordinator) {
        m_coordinator->commandServer()->stop();
        m_coordinator->runCoordinator()->stopBecause(
                QStringLiteral("Stopped: Quillstem's folder was moved, replaced or deleted while "
                               "this ran."));
    }
    Q_EMIT applicationFolderLost();
}

void AppDelegate::applicationWillTerminate()
{
    // A quitting copy serves no more: the check must not make its socket again while what runs
    // is given its moment to end.
    m_terminating = true;
    if (m_check)
        m_check->stop();
    // Said before the server closes, so that a copy started meanwhile waits for this one's end
    // rather than for its socket.
    if (m_instance)
        m_instance->recordQuitting();
    if (m_coordinator)
        m_coordinator->stop();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows && m_coordinator)
        m_coordinator->showConfigurationWindow();
    return false;
}

bool AppDelegate::hasVisibleWindows()
{
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    return std::ranges::any_of(windows, [](const QWindow *window) {
        const Qt::WindowType type = window->type();
        // An X11 system tray embeds the status item as a window of its own that bypasses the
        // window manager; it is not one the user opened.
        return window->isVisible() && type != Qt::Popup && type != Qt::ToolTip
                && !window->flags().testFlag(Qt::BypassWindowManagerHint);
    });
}

std::optional<RunnerMenuController::BuiltMenu> AppDelegate::applicationDockMenu() const
{
    if (!m_coordinator || !m_coordinator->statusItemController())
        return std::nullopt;
    return m_coordinator->statusItemController()->menuController()->makeMenu(true);
}

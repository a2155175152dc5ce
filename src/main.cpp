#include "App/AppCoordinator.h"
#include "App/AppDelegate.h"
#include "App/AppEnvironment.h"
#include "App/ApplicationIcon.h"
#include "App/ReadableApplicationPalette.h"
#include "App/TerminationSignals.h"
#include "Commands/QuillstemSocketPaths.h"
#include "Look/SymbolImages.h"
#include "Platform/AppPaths.h"
#include "Platform/ApplicationPresenceController.h"
#include "Platform/ChildReaper.h"
#include "Platform/PendingSleeps.h"
#include "Platform/ProcessMemory.h"
#include "Platform/SuperuserStart.h"
#include "Platform/SystemLog.h"
#include "Platform/UnfinishedTasks.h"
#include "Platform/UserDefaults.h"
#include "Process/ProcessEngine.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "WidgetKit/KeyboardFocusStyle.h"
#include "WidgetKit/SymbolResolver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The children's moment to end on their own at a quit, before what is left is killed.
constexpr std::chrono::milliseconds politeQuitGrace{3000};
// Once everything is killed and every pending sleep woken, what is left of the quit waits for
// nothing but the event loop: the killed children's ends and the tasks that awaited them. Only a
// fault makes it last this long.
constexpr std::chrono::seconds endOfQuitBound{10};

// The polite grace, which the tests cut to nothing to quit at an exact stage of a run.
std::chrono::milliseconds quitGrace()
{
    bool isNumber = false;
    const int milliseconds = qEnvironmentVariableIntValue("QUILLSTEM_QUIT_GRACE_MS", &isNumber);
    return isNumber && milliseconds >= 0 ? std::chrono::milliseconds(milliseconds)
                                         : politeQuitGrace;
}

// Turns the event loop until `done` holds or the deadline passes; with `cutShortBy`, a
// termination signal ends the wait as well. Whether `done` holds.
bool turnEventLoopUntil(const std::function<bool()> &done,
                        const QDeadlineTimer &deadline,
                        TerminationSignals *cutShortBy = nullptr)
{
    bool cutShort = false;
    QMetaObject::Connection connection;
    if (cutShortBy)
        connection = QObject::connect(cutShortBy,
                                      &TerminationSignals::terminationRequested,
                                      cutShortBy,
                                      [&cutShort] { cutShort = true; });
    // Wakes the wait for events below once the deadline is over; a coarse timer may fire a little
    // early, and the wait after it would last until some unrelated event.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    while (!done() && !cutShort && !deadline.hasExpired()) {
        wake.start(std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QObject::disconnect(connection);
    return done();
}

// At termination a run in progress was asked to stop as the user's Stop does, and every other
// child is interrupted with it. They share one grace to end, so that the run's history record and
// log close as "stopped"; a second termination signal cuts it short. Then the run ends as stopped
// whatever happened, its log is written out, what still runs is killed with everything it
// started, and every pending sleep is woken. What awaited a child or a sleep (the run's steps and
// exit watch, a stop's escalation, a window's query) then finishes while the event loop still
// turns, however slow the machine: a task suspended once the loop has stopped never resumes, and
// its frame is never released.
void quit(AppDelegate &delegate, TerminationSignals &signals)
{
    const QElapsedTimer sinceAsked = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    delegate.applicationWillTerminate();
    AppCoordinator *coordinator = delegate.coordinator();
    RunCoordinator *run = coordinator ? coordinator->runCoordinator() : nullptr;
    const bool hadRun = run && run->activity().isBusy();
    ProcessEngine::stopChildrenForQuit();
    (void)turnEventLoopUntil(
            [run] {
                return (!run || !run->activity().isBusy()) && ProcessEngine::runningChildren() == 0;
            },
            QDeadlineTimer(quitGrace(), Qt::PreciseTimer),
            &signals);
    if (hadRun) {
        // Cut short or out of time, the stop asked for is what the record says.
        run->completeStopForQuit();
        coordinator->logStore()->flush();
    }
    if (coordinator)
        coordinator->writePendingChanges();

    const int killed = ProcessEngine::killChildrenForQuit();
    PendingSleeps::wakeAll();
    const bool finished = turnEventLoopUntil(
            [] { return ProcessEngine::runningChildren() == 0 && UnfinishedTasks::count() == 0; },
            QDeadlineTimer(endOfQuitBound, Qt::PreciseTimer));
    if (killed > 0)
        SystemLog::write(QStringLiteral("To quit, Quillstem killed %1 %2 that had not ended "
                                        "when asked to.")
                                 .arg(killed)
                                 .arg(killed == 1 ? QStringLiteral("process")
                                                  : QStringLiteral("processes")));
    if (!finished)
        SystemLog::write(QStringLiteral("Quillstem quit while what it started had not yet ended "
                                        "%1 s after it was asked to quit.")
                                 .arg(sinceAsked.elapsed() / 1000));
}

// Quillstem as root, on folders of the user whose environment it was given.
std::optional<QString> refusalAsRoot()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return SuperuserStart::refusal(
            {environment.value(QStringLiteral("HOME")),
             AppPaths::standard().applicationFolder(),
             QuillstemSocketPaths::socketPath(AppPaths::standard(), environment),
             UserDefaults::standardFilePath()});
}

constexpr QByteArrayView reportArgument = "--quillstem-cli-report=";

// The descriptor the tool that started this copy for a command reads its reports from, a file
// that has no name; below 0 when there is none.
int reportDescriptorIn(int argc, char *argv[])
{
    for (int index = 1; index < argc; ++index) {
        const QByteArrayView argument(argv[index]);
        if (!argument.startsWith(reportArgument))
            continue;
        bool isNumber = false;
        const int descriptor = argument.sliced(reportArgument.size()).toInt(&isNumber);
        struct stat status = {};
        if (!isNumber || descriptor <= STDERR_FILENO || ::fstat(descriptor, &status) != 0
            || !S_ISREG(status.st_mode) || status.st_nlink != 0)
            return -1;
        // Not the business of what Quillstem starts.
        (void)::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        return descriptor;
    }
    return -1;
}

// The tool that starts Quillstem for a command reads what it writes while it starts from files
// that have no name, and stops reading once it answers; what is written there after would only
// fill the disk until Quillstem quits.
void quietUnnamedOutput(int reportDescriptor)
{
    if (reportDescriptor >= 0) {
        SystemLog::reportTo(-1);
        // Not closed: a line being written on another thread must not reach a file opened later
        // under the same number.
        const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nothing >= 0) {
            (void)::dup3(nothing, reportDescriptor, O_CLOEXEC);
            ::close(nothing);
        }
    }

    struct stat status = {};
    if (::fstat(STDERR_FILENO, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 0)
        return;
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing < 0)
        return;
    std::fflush(stderr);
    (void)::dup2(nothing, STDERR_FILENO);
    ::close(nothing);
}

// The handler the application object is made under, and the one it replaces.
QtMessageHandler handlerBeforeDisplay = nullptr;

// Qt ends the process when it cannot open a display (a DISPLAY that leads nowhere, say), and says
// why only on standard error, among the libraries' noise: it is said as ours as well, so the tool
// that started this copy gives the reason, and the copy quits rather than leave a core behind.
void sayWhenNoDisplayOpens(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        handlerBeforeDisplay(type, context, text);
        return;
    }
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList tried;
    for (const QString &variable : {QStringLiteral("DISPLAY"),
                                    QStringLiteral("WAYLAND_DISPLAY"),
                                    QStringLiteral("QT_QPA_PLATFORM")}) {
        if (environment.contains(variable))
            tried.append(QStringLiteral("%1=\"%2\"").arg(variable, environment.value(variable)));
    }
    SystemLog::write(QStringLiteral("Quillstem could not start: no display could be opened (%1). "
                                    "Start Quillstem on a desktop (or under xvfb-run), then try "
                                    "again.")
                             .arg(tried.isEmpty() ? QStringLiteral("no display is set")
                                                  : tried.join(QStringLiteral(", "))));
    handlerBeforeDisplay(type, context, text);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

int main(int argc, char *argv[])
{
    const int reportDescriptor = reportDescriptorIn(argc, argv);
    SystemLog::reportTo(reportDescriptor);
    // Before anything is made: even the application object can leave caches in the home folder.
    if (const std::optional<QString> why = refusalAsRoot()) {
        SystemLog::write(*why);
        return EXIT_FAILURE;
    }
    ProcessMemory::mapLargeBuffersAlone();
    handlerBeforeDisplay = qInstallMessageHandler(sayWhenNoDisplayOpens);
    QApplication application(argc, argv);
    qInstallMessageHandler(handlerBeforeDisplay);
    QApplication::setOrganizationName(QStringLiteral("Quillstem"));
    QApplication::setApplicationName(QStringLiteral("Quillstem"));
    // A menu-bar application lives on without windows.
    QApplication::setQuitOnLastWindowClosed(false);
    SymbolResolver::setResolver(&SymbolImages::icon);
    QApplication::setWindowIcon(ApplicationIcon::icon());
    KeyboardFocusStyle::install();
    const ReadableApplicationPalette readablePalette;
    // Before everything that starts a child, so that it ends after all of them and before main
    // returns: what is left of the children's groups is released then, not by the exit's handlers.
    ChildReaper childReaper;

    // Before the delegate, so that it outlives it: a signal while the stores are torn down and
    // write their last records is noted, not the default action that would end the process.
    TerminationSignals signals;
    UserDefaults defaults;
    QuillstemPreferences preferences(&defaults);
    const ApplicationPresenceController presence = ApplicationPresenceController::standard();
    AppDelegate delegate(&preferences, presence, AppEnvironment::standard(&defaults));
    AppDelegate::applyLaunchPresence(preferences, presence);

    // SIGINT, SIGTERM and SIGHUP end the event loop so that everything is torn down in order,
    // exactly as the Quit command does.
    QObject::connect(&signals,
                     &TerminationSignals::terminationRequested,
                     &application,
                     &QCoreApplication::quit);

    // A folder lost from under this copy: it quits as on a termination, ending its run there.
    QObject::connect(&delegate, &AppDelegate::applicationFolderLost, &application, [] {
        QCoreApplication::exit(EXIT_FAILURE);
    });

    const QStringList arguments = QApplication::arguments();
    QTimer::singleShot(0, &delegate, [&delegate, arguments, reportDescriptor] {
        switch (delegate.applicationDidFinishLaunching(QProcessEnvironment::systemEnvironment(),
                                                       arguments.mid(1))) {
        case AppDelegate::Launch::running:
            if (arguments.contains(QStringLiteral("--quillstem-cli-launch")))
                quietUnnamedOutput(reportDescriptor);
            break;
        case AppDelegate::Launch::deferred:
            QCoreApplication::exit(EXIT_SUCCESS);
            break;
        case AppDelegate::Launch::unserved:
            QCoreApplication::exit(EXIT_FAILURE);
            break;
        }
    });
    const int status = application.exec();
    quit(delegate, signals);
    return status;
}

#include "App/AppCoordinator.h"
#include "App/AppDelegate.h"
#include "App/AppEnvironment.h"
#include "App/ApplicationIcon.h"
#include "App/ReadableApplicationPalette.h"
#include "App/TerminationSignals.h"
#include "Look/SymbolImages.h"
#include "Platform/ApplicationPresenceController.h"
#include "Platform/ProcessMemory.h"
#include "Platform/UserDefaults.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "WidgetKit/KeyboardFocusStyle.h"
#include "WidgetKit/SymbolResolver.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>

#include <chrono>
#include <cstdlib>

namespace {

// How long quitting waits for a run that was asked to stop to end on its own.
constexpr std::chrono::seconds runEndGrace{5};

// At termination a run in progress was asked to stop as the user's Stop does. Give it a moment to
// end, so that its history record and log close as "stopped", then write the log out whatever
// happened: the operation's log is never lost. A second termination signal cuts the wait short.
void finishRun(AppCoordinator *coordinator, TerminationSignals &signals)
{
    if (!coordinator)
        return;
    RunCoordinator *run = coordinator->runCoordinator();
    if (!run->activity().isBusy())
        return;
    QEventLoop waiting;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &waiting, &QEventLoop::quit);
    QObject::connect(
            &signals, &TerminationSignals::terminationRequested, &waiting, &QEventLoop::quit);
    QObject::connect(run,
                     &RunCoordinator::activityChanged,
                     &waiting,
                     [&waiting](const RunnerActivity &activity) {
                         if (!activity.isBusy())
                             waiting.quit();
                     });
    deadline.start(runEndGrace);
    waiting.exec();
    coordinator->logStore()->flush();
}

} // namespace

int main(int argc, char *argv[])
{
    ProcessMemory::mapLargeBuffersAlone();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillstem"));
    QApplication::setApplicationName(QStringLiteral("Quillstem"));
    // A menu-bar application lives on without windows.
    QApplication::setQuitOnLastWindowClosed(false);
    SymbolResolver::setResolver(&SymbolImages::icon);
    QApplication::setWindowIcon(ApplicationIcon::icon());
    KeyboardFocusStyle::install();
    const ReadableApplicationPalette readablePalette;

    UserDefaults defaults;
    QuillstemPreferences preferences(&defaults);
    const ApplicationPresenceController presence = ApplicationPresenceController::standard();
    AppDelegate delegate(&preferences, presence, AppEnvironment::standard(&defaults));
    AppDelegate::applyLaunchPresence(preferences, presence);

    // SIGINT and SIGTERM end the event loop so that everything is torn down in order, exactly as
    // the Quit command does.
    TerminationSignals signals;
    QObject::connect(&signals,
                     &TerminationSignals::terminationRequested,
                     &application,
                     &QCoreApplication::quit);

    const QStringList arguments = QApplication::arguments();
    QTimer::singleShot(0, &delegate, [&delegate, arguments] {
        switch (delegate.applicationDidFinishLaunching(QProcessEnvironment::systemEnvironment(),
                                                       arguments.mid(1))) {
        case AppDelegate::Launch::running:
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

    delegate.applicationWillTerminate();
    finishRun(delegate.coordinator(), signals);
    if (AppCoordinator *coordinator = delegate.coordinator())
        coordinator->writePendingChanges();
    return status;
}

#include "App/TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillstem"));
    QApplication::setApplicationName(QStringLiteral("Quillstem"));
    QApplication::setQuitOnLastWindowClosed(false);

    // SIGINT and SIGTERM end the event loop so that everything is torn down in order.
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::terminationRequested, &application,
                     &QCoreApplication::quit);
    return application.exec();
}

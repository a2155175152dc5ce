// A child for the crash tests: writes one of the stores' files over and over, printing the
// number of each write once it is on disk, until it is killed.
//
//   persistence-writer history FOLDER   the operation history, 100 records, the newest one's
//                                       message "write N"
//   persistence-writer log FOLDER       an operation's log, one line "line N" per write
#include "Platform/AppPaths.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "support/ConfigurationFixtures.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void announce(qint64 write)
{
    std::printf("%lld\n", static_cast<long long>(write));
    std::fflush(stdout);
}

[[noreturn]] void writeHistory(const AppPaths &paths)
{
    RunnerOperationStore store(paths);
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"));
    QUuid newest;
    for (int i = 0; i < RunnerOperationStore::maximumRecordCount; ++i) {
        newest = QUuid::createUuid();
        store.begin(RunnerOperation{newest,
                                    RunnerWorkflowKind::build,
                                    configuration.id,
                                    configuration.name,
                                    QDateTime::currentDateTimeUtc(),
                                    false},
                    configuration);
    }
    for (qint64 write = 1;; ++write) {
        store.updateRecord(newest, [write](RunnerOperationRecord &record) {
            record.message = QStringLiteral("write %1").arg(write);
        });
        store.waitForWrites();
        announce(write);
    }
}

[[noreturn]] void writeLog(const AppPaths &paths, const QUuid &operation)
{
    RunLogStore store(paths);
    store.begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    for (qint64 write = 1;; ++write) {
        store.append(QStringLiteral("line %1\n").arg(write));
        store.waitForFiles();
        announce(write);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return 64;
    const AppPaths paths(arguments.at(2));
    if (arguments.at(1) == QLatin1String("history"))
        writeHistory(paths);
    if (arguments.at(1) == QLatin1String("log") && arguments.size() == 4)
        writeLog(paths, QUuid::fromString(arguments.at(3)));
    return 64;
}

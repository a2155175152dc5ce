#include "App/TerminationSignals.h"
#include "support/TestMain.h"

#include <QTest>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theInterruptedCodeKeepsItsError();
};

void TestTerminationSignals::theInterruptedCodeKeepsItsError()
{
    // In a child of its own: the request a signal notes lasts for the whole process.
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 0;
        {
            TerminationSignals signals;
            // Far more signals than the channel holds unread: its writes come to fail.
            for (int raised = 0; raised < 20'000 && status == 0; ++raised) {
                errno = EDOM;
                ::raise(SIGTERM);
                if (errno != EDOM)
                    status = 1;
            }
        }
        ::_exit(status);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the child was ended by a signal");
    QCOMPARE(WEXITSTATUS(status), 0);
}

QS_REGISTER_TEST(TestTerminationSignals);
#include "tst_TerminationSignals.moc"

#pragma once

#include <QList>
#include <QString>

// Catches two kinds of leak in process and server tests: a child process that outlives the test
// function, and anything written under the user's real home folder (tests run with HOME moved to
// a temporary folder, so the real one must stay untouched). Call arm() from init() and verify()
// from cleanup(); verify() returns a description of the leak, empty when there is none.
class ProcessGuard
{
public:
    void arm();
    QString verify(int graceMilliseconds = 3000);

    // Processes whose parent is this test process, right now.
    static QList<qint64> liveChildren();
    // The home folder of the user from the password database, whatever HOME says.
    static QString realHome();

private:
    QList<qint64> m_childrenAtStart;
    QString m_homeSnapshot;
};

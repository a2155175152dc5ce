#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Catches two kinds of leak in process and server tests: a child process that outlives the test
// function, and a write of ours under the user's real home folder (tests run with HOME moved to
// a temporary folder, so the real one must stay untouched). Call arm() from init() and verify()
// from cleanup(); verify() returns a description of the leak, empty when there is none.
//
// Only what Quillstem writes under a home is watched (ownPaths()): the rest of the real home is
// the business of every other program the user runs meanwhile, a shell, an editor, a profiler's
// "~/.debug", and none of them is ours. A change there is not counted while another Quillstem,
// one this test did not start, runs with that home: it writes the same files.
class ProcessGuard
{
public:
    // Watches the real home folder.
    ProcessGuard();
    // Watches `home` as though it were the real home folder.
    explicit ProcessGuard(QString home);

    void arm();
    QString verify(int graceMilliseconds = 3000);

    // Processes whose parent is this test process, right now.
    static QList<qint64> liveChildren();
    // Whether the process has exited, reaped or only waiting to be reaped by whoever took it
    // over: what tells that a process not of this test's own is gone.
    static bool hasEnded(qint64 pid);
    // The home folder of the user from the password database, whatever HOME says.
    static QString realHome();
    // The files and folders Quillstem writes under `home` when nothing moves its folders: where a
    // process of ours that lost the test's HOME would write.
    static QStringList ownPaths(const QString &home);
    // Whether a Quillstem that is neither this process nor one of its descendants runs with
    // `home` as its home folder.
    static bool anotherQuillstemUses(const QString &home);

private:
    QString m_home;
    QList<qint64> m_childrenAtStart;
    QMap<QString, QString> m_homeSnapshot;
};

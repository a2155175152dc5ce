#pragma once

#include "support/ProcessGuard.h"

#include <QObject>
#include <QTest>

// The base of a test class that starts processes or servers: each of its test functions fails
// when a child process outlives it or something was written where Quillstem keeps its files
// under the real home folder (ProcessGuard says what is watched and why). A class with an init()
// or cleanup() of its own calls GuardedTest::init() first and GuardedTest::cleanup() last.
class GuardedTest : public QObject
{
    Q_OBJECT

protected Q_SLOTS:
    void init() { m_guard.arm(); }
    void cleanup()
    {
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

private:
    ProcessGuard m_guard;
};

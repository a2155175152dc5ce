/*
 * Tests the two background writing helpers. SerialWorkQueue runs posted jobs one after another on
 * a thread other than the caller's, and still runs what is queued when it is destroyed.
 * CoalescingFileWriter writes the bytes of the latest requested job: jobs asked for while one is
 * in flight collapse into the newest, and discard drops a waiting one. Semaphores hold a job in
 * flight, so the tests can queue work behind it at a known moment.
 */
#include "Platform/CoalescingFileWriter.h"
#include "Platform/SerialWorkQueue.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

namespace {

// The file's bytes, or empty bytes when it cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBackgroundWriting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jobsRunInOrderOffTheCallingThread();
    void theQueueRunsWhatIsLeftWhenItEnds();
    void writesAskedForDuringOneInFlightCollapseIntoTheLatest();
    void aDiscardedWriteIsNotMade();
};

void TestBackgroundWriting::jobsRunInOrderOffTheCallingThread()
{
    SerialWorkQueue queue;
    QList<int> order;
    std::atomic<bool> onCaller = false;
    for (int i = 0; i < 50; ++i) {
        // Each job appends its index; onCaller turns true if any job ever ran on the test's
        // thread.
        queue.post([&order, &onCaller, i, caller = QThread::currentThread()] {
            order.append(i);
            onCaller = onCaller || QThread::currentThread() == caller;
        });
    }
    queue.waitUntilIdle();
    QCOMPARE(order.size(), 50);
    // Indexes 0 to 49, sorted, show the jobs ran in the order they were posted.
    QVERIFY(std::is_sorted(order.cbegin(), order.cend()));
    QVERIFY(!onCaller);
}

void TestBackgroundWriting::theQueueRunsWhatIsLeftWhenItEnds()
{
    QSemaphore started;
    QSemaphore release;
    std::atomic<int> ran = 0;
    {
        SerialWorkQueue queue;
        queue.post([&] {
            started.release();
            release.acquire();
            ++ran;
        });
        queue.post([&] { ++ran; });
        // The first job is known to be running before it is released, so the second is still
        // queued when the queue goes out of scope, and the destructor must run it.
        QVERIFY(started.tryAcquire(1, 5000));
        release.release();
    }
    QCOMPARE(ran.load(), 2);
}

void TestBackgroundWriting::writesAskedForDuringOneInFlightCollapseIntoTheLatest()
{
    QTemporaryDir folder;
    // The Logs folder does not exist yet, so the writer must create it for the file to be read
    // back.
    const QString path = folder.filePath(QStringLiteral("Logs/history.json"));
    CoalescingFileWriter writer(path);
    QSemaphore started;
    QSemaphore release;
    std::atomic<int> made[3] = {0, 0, 0};
    writer.write([&] {
        ++made[0];
        started.release();
        release.acquire();
        return QByteArray("first");
    });
    QVERIFY(started.tryAcquire(1, 5000));
    // The first is in flight: these two wait, and only the latest is written after it.
    writer.write([&] {
        ++made[1];
        return QByteArray("second");
    });
    writer.write([&] {
        ++made[2];
        return QByteArray("third");
    });
    release.release();
    writer.waitUntilIdle();
    QCOMPARE(made[0].load(), 1);
    // The second producer is never called and the third once, and the file holds its bytes.
    QCOMPARE(made[1].load(), 0);
    QCOMPARE(made[2].load(), 1);
    QCOMPARE(readFile(path), QByteArray("third"));
    // No group or other permission bits are set, so only the owner may read the file.
    QCOMPARE(QFile::permissions(path) & 0x0077, QFile::Permissions());
}

void TestBackgroundWriting::aDiscardedWriteIsNotMade()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.json"));
    CoalescingFileWriter writer(path);
    QSemaphore started;
    QSemaphore release;
    writer.write([&] {
        started.release();
        release.acquire();
        return QByteArray("in flight");
    });
    QVERIFY(started.tryAcquire(1, 5000));
    writer.write([] { return QByteArray("waiting"); });
    // Discard drops the waiting write, while the one already in flight still completes.
    writer.discard();
    release.release();
    writer.waitUntilIdle();
    QCOMPARE(readFile(path), QByteArray("in flight"));
}

QS_REGISTER_TEST(TestBackgroundWriting);
#include "tst_BackgroundWriting.moc"

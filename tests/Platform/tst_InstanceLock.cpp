#include "Platform/InstanceLock.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace {

// Whether someone waits, blocked, for a lock on the file: the kernel lists each waiter in
// /proc/locks with "->" before its lock, and the file by its inode.
bool someoneWaitsFor(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(status.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = locks.readAll().split('\n');
    return std::ranges::any_of(lines, [&inode](const QByteArray &line) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        return fields.contains("->")
                && std::ranges::any_of(fields, [&inode](const QByteArray &field) {
                       return field.endsWith(inode);
                   });
    });
}

} // namespace

// A failed claim says why.
#define QVERIFY_CLAIMED(claimed) \
    QVERIFY2(claimed, qPrintable(claimed ? QString() : claimed.error()))

class TestInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_home = std::make_unique<QTemporaryDir>(); }
    void oneHolderPerFolder();
    void aClaimWaitsForAnotherCopysStartUp();
    void reopenRequestsReachTheHolderOnce();
    void refusesWhatIsNotItsFile_data();
    void refusesWhatIsNotItsFile();

private:
    QString folder() const { return m_home->filePath(QStringLiteral("Quillstem")); }

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestInstanceLock::oneHolderPerFolder()
{
    auto claimed = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(claimed);
    std::optional<InstanceLock> first(std::move(*claimed));
    QVERIFY(first->isOurs());
    first->endStartUp();
    QCOMPARE(first->filePath(), folder() + QStringLiteral("/instance.lock"));

    const auto second = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(second);
    QVERIFY(!second->isOurs());
    const auto elsewhere = InstanceLock::claim(m_home->filePath(QStringLiteral("Elsewhere")));
    QVERIFY_CLAIMED(elsewhere);
    QVERIFY(elsewhere->isOurs());

    // The folder is free again once its holder is gone.
    first.reset();
    const auto third = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(third);
    QVERIFY(third->isOurs());
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(third->filePath()).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
}

void TestInstanceLock::aClaimWaitsForAnotherCopysStartUp()
{
    auto claimed = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(claimed);
    InstanceLock &starting = *claimed;
    QVERIFY(starting.isOurs());

    std::atomic<bool> startUpEnded = false;
    std::optional<bool> secondIsOurs;
    bool endedBeforeTheSecondLooked = false;
    std::thread second([&] {
        const auto looked = InstanceLock::claim(folder());
        endedBeforeTheSecondLooked = startUpEnded;
        secondIsOurs = looked ? std::optional(looked->isOurs()) : std::nullopt;
    });
    const bool waiting
            = QuillstemTest::waitUntil([&] { return someoneWaitsFor(starting.filePath()); });
    startUpEnded = true;
    starting.endStartUp();
    second.join();
    QVERIFY(waiting);
    QVERIFY(endedBeforeTheSecondLooked);
    QCOMPARE(secondIsOurs, std::optional(false));
}

void TestInstanceLock::reopenRequestsReachTheHolderOnce()
{
    auto holder = InstanceLock::claim(folder());
    QVERIFY_CLAIMED(holder);
    holder->endStartUp();
    QVERIFY(!holder->takeReopenRequest());
    QVERIFY(!holder->requestReopen());
    {
        const auto later = InstanceLock::claim(folder());
        QVERIFY_CLAIMED(later);
        QVERIFY(!later->isOurs());
        QVERIFY(later->requestReopen());
        QVERIFY(later->requestReopen());
        QVERIFY(!later->takeReopenRequest());
    }
    QVERIFY(holder->takeReopenRequest());
    QVERIFY(!holder->takeReopenRequest());
}

void TestInstanceLock::refusesWhatIsNotItsFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a link to a file") << QStringLiteral("link");
}

void TestInstanceLock::refusesWhatIsNotItsFile()
{
    QFETCH(QString, kind);
    const QString path = InstanceLock::filePath(folder());
    QVERIFY(QDir().mkpath(folder()));
    if (kind == QStringLiteral("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile target(m_home->filePath(QStringLiteral("target")));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.close();
        QVERIFY(QFile::link(target.fileName(), path));
    }
    const auto claimed = InstanceLock::claim(folder());
    QVERIFY(!claimed);
    QVERIFY2(claimed.error().startsWith(QStringLiteral("Quillstem could not lock %1: ").arg(path)),
             qPrintable(claimed.error()));
    // Left as it was.
    QCOMPARE(QFileInfo(path).isSymLink(), kind == QStringLiteral("link"));
    QVERIFY(QFileInfo::exists(path));
}

QS_REGISTER_TEST(TestInstanceLock);
#include "tst_InstanceLock.moc"

/*
 * Tests that OwnFiles::read and OwnFiles::check accept only a regular file, or a link to one, that
 * is no larger than the bound, and that OwnFiles::moveAside renames whatever stands at a path to a
 * name stamped with the given time. The helper make builds one kind of entry inside a fresh
 * temporary folder. Each data row pairs that entry with a bound and the expected refusal kind, or
 * an empty optional for success, and read and check must agree on it. The move test repeats the
 * move at the same instant to show that the two names never collide.
 */
#include "Platform/OwnFiles.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Kind = OwnFiles::ReadError::Kind;

namespace {

// What stands at the path before the read.
enum class Entry { regularFile, nothing, pipe, linkToZeroDevice, linkToFile, danglingLink, folder };

// Returns false when the entry could not be built, so the test stops at its QVERIFY before reading
// anything; content is used only by the regular file and the link to a file.
bool make(Entry entry, const QString &path, const QByteArray &content)
{
    const auto write = [](const QString &at, const QByteArray &bytes) {
        QFile file(at);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    switch (entry) {
    case Entry::regularFile:
        return write(path, content);
    case Entry::nothing:
        return true;
    case Entry::pipe:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Entry::linkToZeroDevice:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Entry::linkToFile:
        // The target is written beside the path under a ".target" suffix, so the link resolves to
        // a regular file holding the same content, and the read is expected to follow it.
        return write(path + QStringLiteral(".target"), content)
                && QFile::link(path + QStringLiteral(".target"), path);
    case Entry::danglingLink:
        // The ".gone" target is never created, so the link dangles; the rows expect this to be
        // reported as unreadable rather than missing.
        return QFile::link(path + QStringLiteral(".gone"), path);
    case Entry::folder:
        return QDir().mkdir(path);
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace

// Registering the types lets the QTest columns and QFETCH carry them.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Kind)

class TestOwnFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOnlyARegularFileWithinItsBound_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("bound");
        // Empty when the read succeeds.
        QTest::addColumn<std::optional<Kind>>("refusal");
        const QByteArray bytes("{\"version\": 2}\n");
        QTest::newRow("a file") << Entry::regularFile << bytes << qint64(1024)
                                << std::optional<Kind>();
        QTest::newRow("an empty file")
                << Entry::regularFile << QByteArray() << qint64(1024) << std::optional<Kind>();
        QTest::newRow("a file of exactly the bound")
                << Entry::regularFile << bytes << qint64(bytes.size()) << std::optional<Kind>();
        // The content is 15 bytes, so a bound of 15 succeeds in the row above, while a bound of 14
        // here must give tooLarge.
        QTest::newRow("a file one byte over the bound")
                << Entry::regularFile << bytes << qint64(bytes.size() - 1)
                << std::optional(Kind::tooLarge);
        QTest::newRow("a link to a file")
                << Entry::linkToFile << bytes << qint64(1024) << std::optional<Kind>();
        QTest::newRow("nothing") << Entry::nothing << QByteArray() << qint64(1024)
                                 << std::optional(Kind::missing);
        // A plain open for reading would block on a fifo with no writer, so the refusal has to
        // come without waiting for one.
        QTest::newRow("a pipe without a writer")
                << Entry::pipe << QByteArray() << qint64(1024) << std::optional(Kind::notRegular);
        // The link is followed: the device it points at decides the refusal, not the link itself.
        QTest::newRow("a link to /dev/zero") << Entry::linkToZeroDevice << QByteArray()
                                             << qint64(1024) << std::optional(Kind::notRegular);
        QTest::newRow("a folder") << Entry::folder << QByteArray() << qint64(1024)
                                  << std::optional(Kind::notRegular);
        QTest::newRow("a dangling link") << Entry::danglingLink << QByteArray() << qint64(1024)
                                         << std::optional(Kind::unreadable);
    }

    void readsOnlyARegularFileWithinItsBound()
    {
        QFETCH(Entry, entry);
        QFETCH(QByteArray, content);
        QFETCH(qint64, bound);
        QFETCH(std::optional<Kind>, refusal);
        // Each row gets its own folder, which is removed when the row ends.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("configurations.json"));
        QVERIFY(make(entry, path, content));

        const auto read = OwnFiles::read(path, bound);
        // check takes the same path and bound and must refuse for the same kind; only read's error
        // path is compared.
        const auto checked = OwnFiles::check(path, bound);
        if (refusal) {
            QVERIFY(!read);
            QCOMPARE(read.error().kind, *refusal);
            QCOMPARE(read.error().path, path);
            QVERIFY(!checked);
            QCOMPARE(checked.error().kind, *refusal);
        } else {
            QVERIFY(read);
            QCOMPARE(*read, content);
            QVERIFY(checked);
        }
    }

    void movesAsideWhateverStandsThere_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::newRow("a file") << Entry::regularFile;
        QTest::newRow("a pipe") << Entry::pipe;
        QTest::newRow("a link to /dev/zero: the link, not the device") << Entry::linkToZeroDevice;
        QTest::newRow("a folder") << Entry::folder;
    }

    void movesAsideWhateverStandsThere()
    {
        QFETCH(Entry, entry);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("operations.json"));
        QVERIFY(make(entry, path, QByteArray("kept")));
        // Recorded before the move, because nothing stands at the path afterwards to be asked.
        const bool wasLink = QFileInfo(path).isSymLink();
        const bool wasFolder = QFileInfo(path).isDir();
        // A fixed UTC time makes the stamped name predictable: date, then "T", then hours, minutes
        // and seconds, then "Z".
        const QDateTime now(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);

        const auto first = OwnFiles::moveAside(path, now);
        QVERIFY(first);
        QCOMPARE(*first, path + QStringLiteral(".unreadable-20260301T093000Z"));
        const QFileInfo kept(*first);
        // The entry itself is renamed: a link stays a link and a folder stays a folder.
        QCOMPARE(kept.isSymLink(), wasLink);
        QCOMPARE(kept.isDir(), wasFolder);
        // exists() follows links, so isSymLink() is checked as well to show the link itself is
        // gone.
        QVERIFY(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path));

        // A second at the same second gets a name of its own.
        QVERIFY(make(entry, path, QByteArray("kept")));
        const auto second = OwnFiles::moveAside(path, now);
        QVERIFY(second);
        // The name already taken at that second gets a "-2" suffix.
        QCOMPARE(*second, path + QStringLiteral(".unreadable-20260301T093000Z-2"));
    }
};

QS_REGISTER_TEST(TestOwnFiles);
#include "tst_OwnFiles.moc"

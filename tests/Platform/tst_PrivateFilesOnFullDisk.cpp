#include "Platform/PrivateFiles.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>

// Writes that the disk cannot take fail with the system's own reason and leave the file that was
// there as it was.
class TestPrivateFilesOnFullDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedWriteNamesItsReasonAndKeepsTheFile_data();
    void failedWriteNamesItsReasonAndKeepsTheFile();
};

void TestPrivateFilesOnFullDisk::failedWriteNamesItsReasonAndKeepsTheFile_data()
{
    QTest::addColumn<bool>("fillFirst");
    QTest::addColumn<qint64>("byteCount");
    // A write small enough to stay in the buffer fails only when the buffer goes out.
    QTest::newRow("small write, full disk") << true << qint64(100);
    QTest::newRow("write larger than the free space") << false << qint64(1024 * 1024);
}

void TestPrivateFilesOnFullDisk::failedWriteNamesItsReasonAndKeepsTheFile()
{
    QFETCH(bool, fillFirst);
    QFETCH(qint64, byteCount);
    SmallDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.error()));
    const QString path = disk.filePath(QStringLiteral("data/configurations.json"));
    QVERIFY(PrivateFiles::writeFile(path, "kept").has_value());
    if (fillFirst)
        QVERIFY2(disk.fill(), qPrintable(disk.error()));

    const auto written = PrivateFiles::writeFile(path, QByteArray(byteCount, 'n'));
    QVERIFY(!written);
    QCOMPARE(written.error().reason, QStringLiteral("No space left on device"));
    QCOMPARE(written.error().description(),
             QStringLiteral("Could not write %1: No space left on device.").arg(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
    // No temporary file is left behind to take what space there is.
    QCOMPARE(QDir(disk.filePath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("configurations.json")});
}

QS_REGISTER_TEST(TestPrivateFilesOnFullDisk);
#include "tst_PrivateFilesOnFullDisk.moc"

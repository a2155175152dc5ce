/*
 * Tests a settings object kept in an INI file: its standard path, what a write does to the file,
 * to QSettings readers and to valueChanged, per-key observation, edits by other programs, and how
 * stored values read as Booleans. Each test but the path check builds UserDefaults over a file of
 * its own in m_dir, so no two tests share a file. The tests expect valueChanged, carrying the key,
 * only when a stored value really changes: equal writes and removals of absent keys stay silent.
 */
#include "Platform/UserDefaults.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standardFileIsTheReadmeOne();
    void writesReachTheFileAndEveryObserver();
    void equalWritesAreSilent();
    void observeFiltersByKey();
    void anotherWritersChangesAreAnnounced_data();
    void anotherWritersChangesAreAnnounced();
    void booleanReading_data();
    void booleanReading();

private:
    // Holds each test's file; QTemporaryDir removes the folder when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestUserDefaults::standardFileIsTheReadmeOne()
{
    // Under the user's configuration folder, which the harness moved into the test's own home.
    QCOMPARE(UserDefaults::standardFilePath(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                     + QStringLiteral("/Quillstem/Quillstem.conf"));
}

void TestUserDefaults::writesReachTheFileAndEveryObserver()
{
    const QString path = m_dir.filePath(QStringLiteral("written.conf"));
    UserDefaults defaults(path);
    QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
    // The key is absent at first, so boolValue returns the default it is given.
    QVERIFY(!defaults.contains(QStringLiteral("settings.allowsCommandLineControl")));
    QCOMPARE(defaults.boolValue(QStringLiteral("settings.allowsCommandLineControl"), true), true);

    defaults.setValue(QStringLiteral("settings.allowsCommandLineControl"), false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("settings.allowsCommandLineControl"));

    // Another reader of the same file sees the value at once, under the key as written.
    QSettings reopened(path, QSettings::IniFormat);
    // In INI format the Boolean is stored as text, so QSettings reads it back as the string false.
    QCOMPARE(reopened.value(QStringLiteral("settings.allowsCommandLineControl")).toString(),
             QStringLiteral("false"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("settings.allowsCommandLineControl=false"));

    // A fresh object over the file reads it back; an absent Boolean still takes the default.
    UserDefaults again(path);
    QCOMPARE(again.boolValue(QStringLiteral("settings.allowsCommandLineControl"), true), false);
    QCOMPARE(again.boolValue(QStringLiteral("settings.showsDockIcon"), true), true);

    // Removing the key announces it once; removing it again, when it is already absent, emits
    // nothing.
    defaults.remove(QStringLiteral("settings.allowsCommandLineControl"));
    QCOMPARE(changed.count(), 2);
    defaults.remove(QStringLiteral("settings.allowsCommandLineControl"));
    QCOMPARE(changed.count(), 2);
}

void TestUserDefaults::equalWritesAreSilent()
{
    const QString path = m_dir.filePath(QStringLiteral("equal.conf"));
    {
        UserDefaults writer(path);
        writer.setValue(QStringLiteral("flag"), true);
        writer.setValue(QStringLiteral("text"), QStringLiteral("never"));
    }
    // Read back from the file, the Boolean is the text "true": writing true again is no change.
    UserDefaults defaults(path);
    QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
    // Both writes repeat what the file holds, so neither is announced, though the Boolean comes
    // back from the file as text.
    defaults.setValue(QStringLiteral("flag"), true);
    defaults.setValue(QStringLiteral("text"), QStringLiteral("never"));
    QCOMPARE(changed.count(), 0);
    // A value that differs is announced once.
    defaults.setValue(QStringLiteral("flag"), false);
    QCOMPARE(changed.count(), 1);
}

void TestUserDefaults::observeFiltersByKey()
{
    UserDefaults defaults(m_dir.filePath(QStringLiteral("observe.conf")));
    int calls = 0;
    {
        // The observation is tied to this object, so destroying it at the closing brace ends the
        // observation.
        QObject context;
        defaults.observe(QStringLiteral("watched"), &context, [&] { ++calls; });
        // A write to another key does not reach the observer; the two different values of watched
        // each do, so calls reaches 2.
        defaults.setValue(QStringLiteral("other"), 1);
        defaults.setValue(QStringLiteral("watched"), 1);
        defaults.setValue(QStringLiteral("watched"), 2);
        QCOMPARE(calls, 2);
    }
    // The observation ends with its context.
    defaults.setValue(QStringLiteral("watched"), 3);
    QCOMPARE(calls, 2);
}

namespace {

// How writeAsAnotherProgram puts its text in place: a new file moved over the old one, or the same
// file emptied and rewritten; each is a row of its own.
enum class Writing { replacingTheFile, inPlace };

// Writes the file as another program would: not through QSettings, which shares what it read
// with every QSettings object of this process.
bool writeAsAnotherProgram(const QString &path, const QByteArray &text, Writing writing)
{
    if (writing == Writing::replacingTheFile) {
        // QSaveFile writes to a temporary file and commit renames it over path, so a reader sees
        // the old text or the new one, never half of either.
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

void TestUserDefaults::anotherWritersChangesAreAnnounced_data()
{
    QTest::addColumn<Writing>("writing");
    QTest::newRow("a new file renamed over it") << Writing::replacingTheFile;
    QTest::newRow("rewritten in place") << Writing::inPlace;
}

void TestUserDefaults::anotherWritersChangesAreAnnounced()
{
    QFETCH(Writing, writing);
    // The data tag names the file, so the two rows never share one.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".conf"_qs);
    const QString control = QStringLiteral("settings.allowsCommandLineControl");
    const QString dock = QStringLiteral("settings.showsDockIcon");
    // Written before UserDefaults opens the file: this is the starting state, not a change to
    // announce.
    QVERIFY(writeAsAnotherProgram(
            path,
            "[General]\nsettings.allowsCommandLineControl=true\nsettings.showsDockIcon=true\n",
            writing));
    UserDefaults defaults(path);
    QSignalSpy changed(&defaults, &UserDefaults::valueChanged);

    // Only the key whose value differs is announced, once.
    QVERIFY(writeAsAnotherProgram(
            path,
            "[General]\nsettings.allowsCommandLineControl=false\nsettings.showsDockIcon=true\n",
            writing));
    // The change comes through the event loop, so the spy waits for it, bounded by hangBoundMs.
    QVERIFY(changed.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(changed.takeFirst().at(0).toString(), control);
    QCOMPARE(defaults.boolValue(control, true), false);

    // The watch outlives the file it started on; a key taken out is a change too.
    QVERIFY(writeAsAnotherProgram(
            path, "[General]\nsettings.allowsCommandLineControl=true\n", writing));
    // The control flips back and the dock key goes: two announcements, control first, then dock.
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, QuillstemTest::hangBoundMs(5000));
    QCOMPARE(QStringList({changed.at(0).at(0).toString(), changed.at(1).at(0).toString()}),
             QStringList({control, dock}));
    QCOMPARE(defaults.boolValue(control, false), true);
    QVERIFY(!defaults.contains(dock));

    // Our own write is announced once: when the file system reports it, before the next change
    // of another program, nothing is announced again.
    changed.clear();
    defaults.setValue(dock, false);
    // Our own write is announced at once, before the file system reports it.
    QCOMPARE(changed.size(), 1);
    // Dock stays false and marker is added, so marker is the only key that differs; a second
    // signal for dock would mean our own write was announced twice.
    QVERIFY(writeAsAnotherProgram(path,
                                  "[General]\nsettings.allowsCommandLineControl=true\n"
                                  "settings.showsDockIcon=false\nsettings.marker=1\n",
                                  writing));
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, QuillstemTest::hangBoundMs(5000));
    QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("settings.marker"));
    QCOMPARE(defaults.boolValue(dock, true), false);
}

// Booleans read as themselves, the words and digits by their meaning whatever their case, numbers
// by being non-zero, and empty text and lists as false.
void TestUserDefaults::booleanReading_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Boolean true") << QVariant(true) << true;
    QTest::newRow("Boolean false") << QVariant(false) << false;
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << true;
    QTest::newRow("text YES") << QVariant(QStringLiteral("YES")) << true;
    QTest::newRow("text false") << QVariant(QStringLiteral("false")) << false;
    QTest::newRow("text no") << QVariant(QStringLiteral("no")) << false;
    QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << false;
    QTest::newRow("number 2") << QVariant(2) << true;
    QTest::newRow("number 0") << QVariant(0) << false;
    QTest::newRow("empty text") << QVariant(QString()) << false;
    QTest::newRow("list") << QVariant(QStringList{QStringLiteral("true")}) << false;
}

void TestUserDefaults::booleanReading()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    QCOMPARE(UserDefaults::booleanReading(stored), expected);
}

QS_REGISTER_TEST(TestUserDefaults);
#include "tst_UserDefaults.moc"

/*
 * Checks launch-at-login support at two levels. LoginItemRegistration writes, reads and removes a
 * desktop entry under an autostart folder in a temporary config directory. The tests read that
 * file back, or plant other entries, to see which raw status it reports: 0 disabled, 1 enabled, 2
 * requiresApproval, 3 unavailable. LaunchAtLoginService maps those raw numbers to Status values
 * and bundles status, register, unregister and settings callables. LaunchAtLoginSettingsModel is
 * then tested over FakeLoginItem, whose callables let each test fix four things: the status seen
 * at creation, the live status when switching, the status a call leaves, and whether the call
 * fails.
 */
#include "Platform/LoginItemRegistration.h"
#include "Services/LaunchAtLoginService.h"
#include "ViewModels/Settings/LaunchAtLoginSettingsModel.h"
#include "support/CoroutineTest.h"
#include "support/PlantedEntry.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using LoginStatus = LaunchAtLoginService::Status;
// Status is used as a QTest data column, which requires it to be declared as a metatype.
Q_DECLARE_METATYPE(LaunchAtLoginService::Status)

namespace {

// A login item whose status, calls and failures the test decides.
struct FakeLoginItem
{
    // status is what the service reports when asked. statusAfterCall replaces it on every register
    // or unregister call, whether that call fails or not.
    LoginStatus status = LoginStatus::disabled;
    LoginStatus statusAfterCall = LoginStatus::disabled;
    bool callFails = false;
    QStringList calls;

    LaunchAtLoginService service()
    {
        // Shared by register and unregister. It records the call's name and moves status to
        // statusAfterCall before checking callFails, so a failing call can still leave the item
        // enabled.
        const auto call = [this](const char *name) -> std::expected<void, LoginItemError> {
            calls.append(QString::fromLatin1(name));
            status = statusAfterCall;
            if (callFails)
                return std::unexpected(LoginItemError{LoginItemError::Kind::writeFailed,
                                                      QStringLiteral("/x"),
                                                      QStringLiteral("disk full")});
            return {};
        };
        // The callables capture this, so the FakeLoginItem must outlive the service and any model
        // built on it.
        return {[this] { return status; },
                [call] { return call("register"); },
                [call] { return call("unregister"); },
                [this] {
                    calls.append(QStringLiteral("settings"));
                }};
    }
};

// Creates missing parent folders, writes the bytes, and sets permissions only after closing the
// file. The default permissions are owner read and write only.
void writeFile(const QString &path,
               const QByteArray &data,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    file.setPermissions(permissions);
}

} // namespace

class TestLaunchAtLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void statusMapping_data();
    void statusMapping();

    void registerWritesAndUnregisterRemovesEntry();
    void entryShowsTheBundledIcon();
    void entryQuotesAwkwardPaths();
    void entryStates_data();
    void entryStates();
    void entryThatIsNoFileIsNotRegistered_data();
    void entryThatIsNoFileIsNotRegistered();
    void missingExecutableIsUnavailable();
    void failedWriteReportsError();
    void standardServiceOpensAutostartFolder();

    void modelReadsStatusAtCreation();
    void switching_data();
    void switching();
    void unavailableChangesNothing();
    void refreshClearsMessage();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_executable;
};

void TestLaunchAtLogin::init()
{
    // Each test gets a new temporary directory holding both the config folder and an
    // owner-executable file at a bundle-like path. The icon test adds a Resources folder beside
    // it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_executable = m_dir->filePath(QStringLiteral("Quillstem.app/Contents/MacOS/quillstem"));
    writeFile(m_executable, "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestLaunchAtLogin::statusMapping_data()
{
    // Rows 0 to 3 map one to one, and any raw value from 3 upward, 1000 included, maps to
    // unavailable.
    QTest::addColumn<int>("raw");
    QTest::addColumn<LoginStatus>("expected");
    QTest::newRow("not registered") << 0 << LoginStatus::disabled;
    QTest::newRow("enabled") << 1 << LoginStatus::enabled;
    QTest::newRow("requires approval") << 2 << LoginStatus::requiresApproval;
    QTest::newRow("not found") << 3 << LoginStatus::unavailable;
    QTest::newRow("a status added later") << 4 << LoginStatus::unavailable;
    QTest::newRow("far beyond") << 1000 << LoginStatus::unavailable;
}

void TestLaunchAtLogin::statusMapping()
{
    QFETCH(int, raw);
    QFETCH(LoginStatus, expected);
    QCOMPARE(LaunchAtLoginService::status(raw), expected);
}

void TestLaunchAtLogin::entryShowsTheBundledIcon()
{
    // An icon at Contents/Resources in the executable's bundle tree is written into the entry as
    // an Icon= line with its canonical path. Without such an icon,
    // registerWritesAndUnregisterRemovesEntry expects no Icon line at all.
    const QString icon
            = m_dir->filePath(QStringLiteral("Quillstem.app/Contents/Resources/Quillstem.svg"));
    writeFile(icon, "<svg/>\n", QFile::ReadOwner | QFile::WriteOwner);
    const LoginItemRegistration item(m_dir->filePath(QStringLiteral("config")), m_executable);
    QVERIFY_EXPECTED(item.registerItem());
    QFile entry(item.entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(entry.readAll())
                    .contains(QStringLiteral("\nIcon=") + QFileInfo(icon).canonicalFilePath()
                              + QStringLiteral("\n")));
    QCOMPARE(item.rawStatus(), 1);
}

void TestLaunchAtLogin::registerWritesAndUnregisterRemovesEntry()
{
    const QString config = m_dir->filePath(QStringLiteral("config"));
    const LoginItemRegistration item(config, m_executable);
    // The entry lives in the autostart folder under the config path given to the constructor, with
    // a fixed .desktop file name.
    QCOMPARE(item.entryPath(),
             config + QStringLiteral("/autostart/com.dovemill.Quillstem.desktop"));
    QCOMPARE(item.rawStatus(), 0);

    QVERIFY_EXPECTED(item.registerItem());
    QCOMPARE(item.rawStatus(), 1);
    QFile entry(item.entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The entry starts with the group header, declares Type=Application, and puts the executable
    // in double quotes on the Exec line.
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
    QVERIFY(text.contains(QStringLiteral("\nExec=\"") + m_executable + QStringLiteral("\"\n")));
    QVERIFY(!text.contains(QStringLiteral("\nIcon=")));

    QVERIFY_EXPECTED(item.unregisterItem());
    // Unregistering deletes the file, and the raw status falls back to 0.
    QVERIFY(!QFile::exists(item.entryPath()));
    QCOMPARE(item.rawStatus(), 0);
    // Removing what is not there is not a failure.
    QVERIFY_EXPECTED(item.unregisterItem());
}

void TestLaunchAtLogin::entryQuotesAwkwardPaths()
{
    // The path holds a double quote, a dollar sign, backticks, a percent sign and a backslash,
    // each of which the Exec line must escape.
    const QString awkward
            = m_dir->filePath(QStringLiteral("My \"Apps\" $HOME `x` 100% \\ok/quillstem"));
    writeFile(awkward, "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const LoginItemRegistration item(m_dir->filePath(QStringLiteral("config")), awkward);
    QVERIFY_EXPECTED(item.registerItem());
    QFile entry(item.entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // Traced from the expected text: each double quote, $ and backtick gets two backslashes before
    // it, % is doubled to %%, and the single backslash becomes four. Spaces stay as they are
    // inside the quotes.
    const QString expected
            = m_dir->path()
            + QStringLiteral(
                      "/My \\\\\"Apps\\\\\" \\\\$HOME \\\\`x\\\\` 100%% \\\\\\\\ok/quillstem");
    QVERIFY2(text.contains(QStringLiteral("Exec=\"") + expected + QStringLiteral("\"\n")),
             qPrintable(text));
    QCOMPARE(item.rawStatus(), 1);

    // A path containing a line break is refused with unsupportedPath. The file is written before
    // registerItem runs, so the refusal cannot come from a missing executable.
    const LoginItemRegistration lineBreak(m_dir->filePath(QStringLiteral("config")),
                                          m_dir->filePath(QStringLiteral("a\nb")));
    writeFile(m_dir->filePath(QStringLiteral("a\nb")),
              "#!/bin/sh\n",
              QFile::ReadOwner | QFile::ExeOwner);
    const auto refused = lineBreak.registerItem();
    QVERIFY(!refused);
    QCOMPARE(refused.error().kind, LoginItemError::Kind::unsupportedPath);
}

void TestLaunchAtLogin::entryStates_data()
{
    QTest::addColumn<QByteArray>("extraLines");
    QTest::addColumn<bool>("ownExec");
    QTest::addColumn<int>("expected");
    // Raw values follow statusMapping. An entry whose autostart-enabled key is false gives 2, and
    // Hidden=true counts as no entry (0). An entry whose Exec names another executable gives 0 as
    // well.
    QTest::newRow("plain entry") << QByteArray() << true << 1;
    QTest::newRow("switched off in the desktop's settings")
            << QByteArray("X-GNOME-Autostart-enabled=false\n") << true << 2;
    QTest::newRow("hidden entry counts as deleted") << QByteArray("Hidden=true\n") << true << 0;
    QTest::newRow("entry of another copy") << QByteArray() << false << 0;
}

void TestLaunchAtLogin::entryStates()
{
    QFETCH(QByteArray, extraLines);
    QFETCH(bool, ownExec);
    QFETCH(int, expected);
    const LoginItemRegistration item(m_dir->filePath(QStringLiteral("config")), m_executable);
    // The Exec value is quoted exactly as registerItem writes it, so in the plain case only the
    // extra lines decide the status.
    const QByteArray exec = ownExec ? ("\"" + m_executable.toUtf8() + "\"")
                                    : QByteArray("\"/opt/Old.app/quillstem\"");
    writeFile(item.entryPath(),
              "[Desktop Entry]\nType=Application\nExec=" + exec + "\n" + extraLines);
    QCOMPARE(item.rawStatus(), expected);
}

void TestLaunchAtLogin::entryThatIsNoFileIsNotRegistered_data()
{
    PlantedEntry::addRows();
}

void TestLaunchAtLogin::entryThatIsNoFileIsNotRegistered()
{
    QFETCH(PlantedEntry::Kind, kind);
    const LoginItemRegistration item(m_dir->filePath(QStringLiteral("config")), m_executable);
    // Something other than a regular file is planted at the entry path. Reading the status must
    // report 0 and leave planted.rescued() false.
    const PlantedEntry planted(kind, item.entryPath());
    QVERIFY(planted.isValid());
    QCOMPARE(item.rawStatus(), 0);
    QVERIFY(!planted.rescued());
}

void TestLaunchAtLogin::missingExecutableIsUnavailable()
{
    const LoginItemRegistration item(m_dir->filePath(QStringLiteral("config")),
                                     m_dir->filePath(QStringLiteral("gone")));
    // With the executable missing, the raw status is 3, and registerItem fails with notFound
    // without creating the entry.
    QCOMPARE(item.rawStatus(), 3);
    const auto failed = item.registerItem();
    QVERIFY(!failed);
    QCOMPARE(failed.error().kind, LoginItemError::Kind::notFound);
    QVERIFY(!QFile::exists(item.entryPath()));
}

void TestLaunchAtLogin::failedWriteReportsError()
{
    const QString config = m_dir->filePath(QStringLiteral("config"));
    // A plain file sits where the autostart folder belongs, so the entry cannot be written.
    // registerItem therefore reports writeFailed, with a non-empty description.
    writeFile(config + QStringLiteral("/autostart"), "a file where the folder belongs");
    const LoginItemRegistration item(config, m_executable);
    const auto failed = item.registerItem();
    QVERIFY(!failed);
    QCOMPARE(failed.error().kind, LoginItemError::Kind::writeFailed);
    QVERIFY(!failed.error().description().isEmpty());
}

void TestLaunchAtLogin::standardServiceOpensAutostartFolder()
{
    const QString config = m_dir->filePath(QStringLiteral("config"));
    QList<QUrl> opened;
    // standard takes the registration and a URL opener. Opening settings hands the opener a
    // local-file URL of the autostart folder, while register and unregister move the mapped status
    // between disabled and enabled.
    const auto service
            = LaunchAtLoginService::standard(LoginItemRegistration(config, m_executable),
                                             [&opened](const QUrl &url) { opened.append(url); });
    QCOMPARE(service.statusProvider(), LoginStatus::disabled);
    QVERIFY_EXPECTED(service.registerAction());
    QCOMPARE(service.statusProvider(), LoginStatus::enabled);
    service.openSystemSettingsAction();
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(config + QStringLiteral("/autostart"))});
    QVERIFY_EXPECTED(service.unregisterAction());
    QCOMPARE(service.statusProvider(), LoginStatus::disabled);
}

void TestLaunchAtLogin::modelReadsStatusAtCreation()
{
    FakeLoginItem item;
    // requiresApproval is read once at construction and counts as switched on. No error message is
    // set.
    item.status = LoginStatus::requiresApproval;
    LaunchAtLoginSettingsModel model(item.service());
    QCOMPARE(model.status(), LoginStatus::requiresApproval);
    QVERIFY(model.isEnabled());
    QCOMPARE(model.errorMessage(), std::nullopt);
    model.openSystemSettings();
    QCOMPARE(item.calls, QStringList{QStringLiteral("settings")});
}

void TestLaunchAtLogin::switching_data()
{
    QTest::addColumn<LoginStatus>("shown");
    QTest::addColumn<LoginStatus>("live");
    QTest::addColumn<bool>("turnOn");
    QTest::addColumn<bool>("callFails");
    QTest::addColumn<LoginStatus>("after");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");

    // unconfirmed is the message both for a call that succeeded but left the status short of the
    // target, and for a live status of unavailable. failure is the description of the fake's
    // failing call.
    const QString unconfirmed
            = QStringLiteral("The desktop did not confirm the login item change.");
    const QString failure = LoginItemError{LoginItemError::Kind::writeFailed,
                                           QStringLiteral("/x"),
                                           QStringLiteral("disk full")}
                                    .description();
    // Columns read: status at creation, live status when switching, direction, whether the call
    // fails, status after the call, expected call, and message, where empty means none. A switch
    // counts as done when the status afterwards matches the target, even if the call failed. Only
    // a failed call that leaves the status wrong reports the error description.
    QTest::newRow("on: registers and is confirmed")
            << LoginStatus::disabled << LoginStatus::disabled << true << false
            << LoginStatus::enabled << "register" << QString();
    // A live requiresApproval already satisfies turning on, so nothing is registered and the live
    // status is kept.
    QTest::newRow("on: live status already waits for approval, nothing registered")
            << LoginStatus::disabled << LoginStatus::requiresApproval << true << false
            << LoginStatus::requiresApproval << QString() << QString();
    QTest::newRow("on: call fails but the item is enabled anyway")
            << LoginStatus::disabled << LoginStatus::disabled << true << true
            << LoginStatus::enabled << "register" << QString();
    QTest::newRow("on: accepted but still disabled")
            << LoginStatus::disabled << LoginStatus::disabled << true << false
            << LoginStatus::disabled << "register" << unconfirmed;
    QTest::newRow("on: call fails and still disabled")
            << LoginStatus::disabled << LoginStatus::disabled << true << true
            << LoginStatus::disabled << "register" << failure;
    QTest::newRow("on: live status unavailable, nothing called")
            << LoginStatus::disabled << LoginStatus::unavailable << true << false
            << LoginStatus::unavailable << QString() << unconfirmed;
    // Turning off unregisters both enabled and requiresApproval items, while a live disabled
    // status leaves nothing to call.
    QTest::newRow("off: unregisters an item waiting for approval")
            << LoginStatus::requiresApproval << LoginStatus::requiresApproval << false << false
            << LoginStatus::disabled << "unregister" << QString();
    QTest::newRow("off: unregisters an enabled item")
            << LoginStatus::enabled << LoginStatus::enabled << false << false
            << LoginStatus::disabled << "unregister" << QString();
    QTest::newRow("off: accepted but still enabled")
            << LoginStatus::enabled << LoginStatus::enabled << false << false
            << LoginStatus::enabled << "unregister" << unconfirmed;
    QTest::newRow("off: live status already disabled, nothing called")
            << LoginStatus::enabled << LoginStatus::disabled << false << false
            << LoginStatus::disabled << QString() << QString();
}

void TestLaunchAtLogin::switching()
{
    QFETCH(LoginStatus, shown);
    QFETCH(LoginStatus, live);
    QFETCH(bool, turnOn);
    QFETCH(bool, callFails);
    QFETCH(LoginStatus, after);
    QFETCH(QString, call);
    QFETCH(QString, message);

    FakeLoginItem item;
    item.status = shown;
    LaunchAtLoginSettingsModel model(item.service());
    // Changed after construction, so setEnabled must read the live status again rather than rely
    // on the status the model showed.
    item.status = live;
    item.statusAfterCall = after;
    item.callFails = callFails;

    model.setEnabled(turnOn);

    QCOMPARE(item.calls, call.isEmpty() ? QStringList() : QStringList{call});
    // With no call expected, the model ends on the live status it read; otherwise it ends on
    // statusAfterCall.
    QCOMPARE(model.status(), call.isEmpty() ? live : after);
    QCOMPARE(model.errorMessage(),
             message.isEmpty() ? std::optional<QString>() : std::optional<QString>(message));
}

void TestLaunchAtLogin::unavailableChangesNothing()
{
    FakeLoginItem item;
    item.status = LoginStatus::unavailable;
    LaunchAtLoginSettingsModel model(item.service());
    QSignalSpy message(&model, &LaunchAtLoginSettingsModel::errorMessageChanged);
    // The model showed unavailable, so setEnabled neither calls nor reads the now-disabled live
    // status, and errorMessageChanged is not emitted.
    item.status = LoginStatus::disabled;
    model.setEnabled(true);
    QVERIFY(item.calls.isEmpty());
    QCOMPARE(model.status(), LoginStatus::unavailable);
    QCOMPARE(message.count(), 0);

    // Asking for what is already shown reads nothing either.
    FakeLoginItem on;
    on.status = LoginStatus::enabled;
    LaunchAtLoginSettingsModel enabled(on.service());
    on.status = LoginStatus::disabled;
    // Shown as enabled and asked for enabled, the model does not read the live disabled status and
    // still says enabled.
    enabled.setEnabled(true);
    QCOMPARE(enabled.status(), LoginStatus::enabled);
}

void TestLaunchAtLogin::refreshClearsMessage()
{
    FakeLoginItem item;
    LaunchAtLoginSettingsModel model(item.service());
    model.setEnabled(true); // accepted, but stays disabled
    QVERIFY(model.errorMessage());
    item.status = LoginStatus::enabled; // approved behind the model's back
    // refresh reads the status again and drops the message left by the unconfirmed switch.
    model.refresh();
    QCOMPARE(model.status(), LoginStatus::enabled);
    QCOMPARE(model.errorMessage(), std::nullopt);
}

QS_REGISTER_TEST(TestLaunchAtLogin);
#include "tst_LaunchAtLogin.moc"

/*
 * Drives the settings window through its controller against a SettingsWindowFixture, opening one
 * pane per test and checking what each pane shows and what it writes back to the fixture's models
 * and counters. init builds a fresh fixture before every test, and cleanup destroys the controller
 * before the fixture, so the window goes before the models it was given. openWindow is how each
 * test builds the window; pane() then returns whatever detail widget the split view shows at that
 * moment, and the find, shown and subtitleOf helpers search under it by object name. draw audits
 * contrast in both palettes and, when a gallery folder is named, saves a picture of the window.
 */
#include "App/ApplicationIcon.h"
#include "Look/SymbolImages.h"
#include "Models/KeyboardShortcutKeys.h"
#include "Models/KeyboardShortcutName.h"
#include "SettingsWindowFixture.h"
#include "Views/Settings/KeyboardShortcutRecorder.h"
#include "Views/Settings/SettingsAgentsPane.h"
#include "Views/Settings/SettingsWindowController.h"
#include "WidgetKit/SidebarSplitView.h"
#include "WidgetKit/StatusFooter.h"
#include "WidgetKit/SymbolResolver.h"
#include "WidgetKit/TextBlock.h"
#include "WidgetKit/ToggleRow.h"
#include "WidgetKit/ToggleSwitch.h"
#include "support/ContrastAudit.h"
#include "support/FocusLook.h"
#include "support/Gallery.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using Status = LaunchAtLoginService::Status;
using Permission = FailureNotificationAuthorizationStatus;

namespace {

// findChild searches all descendants by default and returns null when no child of type T has that
// name; the QWidget default lets a caller test mere presence.
template<typename T = QWidget>
T *find(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// isVisibleTo(root) asks whether the widget would be visible once root is, so it answers even
// before the window is exposed; a missing widget counts as not shown.
bool shown(QWidget *root, const QString &name)
{
    QWidget *widget = find(root, name);
    return widget && widget->isVisibleTo(root);
}

// Gives an empty string both for a missing row and for a row without a subtitle, so a comparison
// with the expected text fails in either case.
QString subtitleOf(QWidget *root, const QString &rowName)
{
    auto *row = find<CardRow>(root, rowName);
    return row ? row->subtitle().value_or(QString()) : QString();
}

// Every window that shows while it looks. A window shown even for a moment maps on a desktop,
// where the window manager frames it and may give it the keyboard.
class ShownWindows final : public QObject
{
public:
    // A filter on the application sees the events of every object, the QWindow handles made for
    // widgets among them, for as long as this object lives.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    // Those shown for anything but `window`, by the names they had, gone or not.
    QStringList besides(const QWidget *window) const
    {
        QStringList names;
        for (const Shown &each : m_shown) {
            // A window destroyed since it showed has a null pointer and is always reported, as it
            // can no longer be the given window's handle.
            if (!each.window || each.window != window->windowHandle())
                names.append(each.name);
        }
        return names;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Widgets also receive Show events here, but only QWindow objects answer isWindowType, so
        // each window is recorded once per show rather than once per widget.
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            auto *window = static_cast<QWindow *>(watched);
            // Class name, object name and size are captured now, while the window exists, so the
            // report can still name a stray popup after it is gone.
            m_shown.append({window,
                            QStringLiteral("%1 \"%2\" %3x%4")
                                    .arg(QString::fromLatin1(watched->metaObject()->className()),
                                         watched->objectName())
                                    .arg(window->width())
                                    .arg(window->height())});
        }
        // Returning false lets every event go on to its receiver unchanged.
        return false;
    }

private:
    struct Shown
    {
        // QPointer becomes null by itself when the QWindow is destroyed, which besides relies on.
        QPointer<QWindow> window;
        QString name;
    };
    QList<Shown> m_shown;
};

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void reopeningKeepsTheWindowAndThePane();
    void opensWithNothingFocused();
    void opensNoWindowButItsOwn_data();
    void opensNoWindowButItsOwn();
    void loginSwitchFollowsTheStatus_data();
    void loginSwitchFollowsTheStatus();
    void dockSwitchWritesOnlyChanges();
    void recorderStoresAndClearsAShortcut();
    void recorderIgnoresPlainKeysAndEscape();
    void resetTrustRemovesOnlyTheTrustedProjects_data();
    void resetTrustRemovesOnlyTheTrustedProjects();
    void notificationsSwitchAsksOnlyWhenTurnedOn();
    void blockedNotificationsShowTheWayToSettings();
    void missingNotificationServiceIsSaidSo();
    void presentationPickerStoresTheChoice();
    void clearHistoryAlert_data();
    void clearHistoryAlert();
    void activeRunBlocksClearing();
    void aboutWithoutUpdates();
    void aboutDownloadSwitchFollowsChecks();
    void replayOnboarding();
    void everyControlShowsTheKeyboardFocus_data();
    void everyControlShowsTheKeyboardFocus();
    void recordersAreReachedAndLeftWithTab();

private:
    SettingsWindowController *openWindow(const QString &pane);
    QWidget *pane() const;
    void draw(const QString &name);

    // m_fixture is rebuilt for each test; m_controller is set only by openWindow; m_gallery stays
    // empty when no gallery folder is named.
    std::unique_ptr<SettingsWindowFixture> m_fixture;
    std::unique_ptr<SettingsWindowController> m_controller;
    QString m_gallery;
};

void TestSettingsWindow::initTestCase()
{
    // A fixed English locale keeps the compared strings and formatted numbers such as the run
    // count from depending on the host.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Set once for the whole run, before any window is built, so every pane resolves its symbols
    // through the same images.
    SymbolResolver::setResolver(&SymbolImages::icon);
    QApplication::setWindowIcon(ApplicationIcon::icon());
    m_gallery = QuillstemTest::galleryFolder();
    // The folder is made only when one is named; mkpath also succeeds when it already exists.
    if (!m_gallery.isEmpty())
        QVERIFY(QDir().mkpath(m_gallery));
}

void TestSettingsWindow::init()
{
    // A new fixture per test, so stored shortcuts, defaults and counters such as confirmations
    // start from nothing.
    m_fixture = std::make_unique<SettingsWindowFixture>();
}

void TestSettingsWindow::cleanup()
{
    m_controller.reset();
    m_fixture.reset();
}

SettingsWindowController *TestSettingsWindow::openWindow(const QString &pane)
{
    // Assigning replaces any earlier controller, so a second call within one test destroys the
    // first window.
    m_controller = std::make_unique<SettingsWindowController>(m_fixture->models());
    m_controller->showWindow();
    // The pane is chosen after showing, so the window is first built on its default selection.
    m_controller->window()->splitView()->setSelection(pane);
    // Delivers the events posted by showing and switching panes before the caller inspects any
    // widget.
    QCoreApplication::processEvents();
    return m_controller.get();
}

QWidget *TestSettingsWindow::pane() const
{
    // The detail widget changes with the selection, so callers ask again after each setSelection
    // instead of keeping the pointer.
    return m_controller->window()->splitView()->detail();
}

// Draws the window as it is into the gallery folder, when one is named, after measuring every
// text and symbol on it in the light and the dark palette.
void TestSettingsWindow::draw(const QString &name)
{
    QWidget *window = m_controller->window();
    // Pending layout and style events are delivered first so the audit measures the window as it
    // will be drawn.
    QCoreApplication::processEvents();
    const QuillstemTest::ContrastReport contrast
            = QuillstemTest::ContrastAudit::measureInBothAppearances(window);
    // The failure message carries the picture name and each shortfall the audit found.
    QVERIFY2(contrast.shortfalls.isEmpty(), qPrintable(name + u'\n' + contrast.description()));
    // An audit that found no text at all would pass without measuring anything.
    QVERIFY(contrast.texts > 0);
    // The window is grabbed even without a gallery, so a failed render still fails the test.
    const QPixmap picture = window->grab();
    QVERIFY(!picture.isNull());
    if (!m_gallery.isEmpty())
        QVERIFY(picture.save(QDir(m_gallery).filePath(QStringLiteral("settings-window-") + name
                                                      + QStringLiteral(".png"))));
}

void TestSettingsWindow::reopeningKeepsTheWindowAndThePane()
{
    SettingsWindowController *controller = openWindow(QStringLiteral("general"));
    QWidget *window = controller->window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillstem Settings"));
    QCOMPARE(window->minimumSize(), QSize(720, 520));
    // 820 by 600 where the screen has room, and never past the screen.
    const QRect area = window->screen()->availableGeometry();
    // The frame's extra size is subtracted from the available area; for an area of 1280x560 and a
    // frame adding 0x30, boundedTo takes the smaller size in each dimension: 820 and 530.
    const QSize frame = window->frameGeometry().size() - window->size();
    QCOMPARE(window->size(), QSize(820, 600).boundedTo(area.size() - frame));
    QVERIFY(area.contains(window->frameGeometry()));
    QVERIFY(find(pane(), QStringLiteral("dockRow")));

    controller->window()->splitView()->setSelection(QStringLiteral("agents"));
    QVERIFY(pane()->objectName() == QStringLiteral("settingsAgentsPane"));
    // Closed and then minimized, the window must come back from showWindow as the same object,
    // shown and no longer minimized.
    window->close();
    window->showMinimized();
    controller->showWindow();
    QCOMPARE(controller->window(), window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    // The controller's remembered selection and the split view agree on the pane chosen before
    // closing.
    QCOMPARE(controller->selection().pane, QStringLiteral("agents"));
    QCOMPARE(controller->window()->splitView()->selection(), QStringLiteral("agents"));
}

void TestSettingsWindow::opensWithNothingFocused()
{
    SettingsWindowController *controller = openWindow(QStringLiteral("general"));
    // Retried until timeout, since focus may settle only after later events; focus on the window
    // itself is accepted.
    QTRY_VERIFY(!QApplication::focusWidget()
                || QApplication::focusWidget() == controller->window());
}

void TestSettingsWindow::opensNoWindowButItsOwn_data()
{
    QTest::addColumn<QString>("pane");
    QTest::addColumn<bool>("unreadableSkillList");
    QTest::newRow("General, where it first opens") << "general" << false;
    QTest::newRow("Behavior") << "behavior" << false;
    QTest::newRow("Agents") << "agents" << false;
    QTest::newRow("About") << "about" << false;
    // Built again after its model read the list, the pane draws the message from the start.
    QTest::newRow("Agents again, the skill list unreadable") << "agents" << true;
}

// The first open builds the window and each pane as it is chosen: none of their parts shows as
// a window of its own on the way.
void TestSettingsWindow::opensNoWindowButItsOwn()
{
    QFETCH(QString, pane);
    QFETCH(bool, unreadableSkillList);
    // The corrupt file is written before the window opens.
    if (unreadableSkillList)
        QVERIFY(SettingsWindowFixture::writeFile(m_fixture->paths->agentSkillInstallationsFile(),
                                                 "{ not json"));
    // Declared before openWindow so it sees every show from the first build onward.
    const ShownWindows windows;
    SettingsWindowController *controller = openWindow(pane);
    QWidget *window = controller->window();
    // Waiting for exposure gives any window shown during the build time to be recorded.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(controller->window()->splitView()->selection(), pane);
    if (unreadableSkillList) {
        // Confirms the skills model took the file as unreadable before the pane is checked.
        QVERIFY(m_fixture->skills->storageErrorMessage());
        // Switching to General and back shows the chosen pane anew.
        controller->window()->splitView()->setSelection(QStringLiteral("general"));
        controller->window()->splitView()->setSelection(pane);
        QCoreApplication::processEvents();
        QVERIFY(shown(this->pane(), QStringLiteral("skillListMessage")));
    }
    // Compared with an empty list, so a failure prints the names of the stray windows.
    QCOMPARE(windows.besides(window), QStringList());
}

void TestSettingsWindow::loginSwitchFollowsTheStatus_data()
{
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("approvalRow");
    QTest::addColumn<QString>("picture");
    // Each row gives the switch state, whether it can be used, whether the approval row shows, and
    // the picture name.
    QTest::newRow("off") << Status::disabled << false << true << false << "general";
    QTest::newRow("waiting for approval")
            << Status::requiresApproval << true << true << true << "general-approval";
    QTest::newRow("unavailable") << Status::unavailable << false << false << false
                                 << "general-login-unavailable";
}

void TestSettingsWindow::loginSwitchFollowsTheStatus()
{
    QFETCH(Status, status);
    QFETCH(bool, on);
    QFETCH(bool, enabled);
    QFETCH(bool, approvalRow);
    QFETCH(QString, picture);
    m_fixture->loginStatus = status;
    openWindow(QStringLiteral("general"));
    auto *row = find<ToggleRow>(pane(), QStringLiteral("loginRow"));
    QVERIFY(row);
    QCOMPARE(row->isOn(), on);
    QCOMPARE(row->isEnabled(), enabled);
    // A disabled row carries a graphics effect that dims it; an enabled one carries none.
    QCOMPARE(row->graphicsEffect() != nullptr, !enabled);
    QCOMPARE(shown(pane(), QStringLiteral("approvalRow")), approvalRow);
    QVERIFY(!shown(pane(), QStringLiteral("loginErrorNotice")));
    if (approvalRow) {
        // The approval button must call the fixture's login-items opener exactly once.
        find<QPushButton>(pane(), QStringLiteral("openLoginItemsButton"))->click();
        QCOMPARE(m_fixture->loginItemsOpened, 1);
    }
    draw(picture);
}

void TestSettingsWindow::dockSwitchWritesOnlyChanges()
{
    openWindow(QStringLiteral("general"));
    auto *row = find<ToggleRow>(pane(), QStringLiteral("dockRow"));
    // The spy starts after the window opened, so only writes caused by the click are counted.
    QSignalSpy writes(m_fixture->defaults.get(), &UserDefaults::valueChanged);
    row->toggleSwitch()->click();
    // One click from off stores true under the dock icon key with a single write.
    QCOMPARE(m_fixture->defaults->value(QuillstemPreferences::showsDockIconKey), QVariant(true));
    QCOMPARE(writes.count(), 1);
    // Said beside it: this desktop has no Dock.
    QCOMPARE(row->subtitle(),
             QStringLiteral("This desktop has no Dock: the setting is remembered but changes "
                            "nothing here."));
    // Setting the value it already holds must not write again, so the count stays at one.
    m_fixture->preferences->setShowsDockIcon(true);
    QCOMPARE(writes.count(), 1);
}

void TestSettingsWindow::recorderStoresAndClearsAShortcut()
{
    openWindow(QStringLiteral("general"));
    auto *recorder
            = find<KeyboardShortcutRecorder>(pane(), QStringLiteral("shortcutRecorder-toggleRun"));
    QVERIFY(recorder);
    // With no shortcut stored the field shows the placeholder and the clear button is hidden.
    QCOMPARE(recorder->field()->text(), KeyboardShortcutRecorder::placeholder);
    QVERIFY(!recorder->clearButton()->isVisibleTo(recorder));

    QTest::mouseClick(recorder->field(), Qt::LeftButton);
    QVERIFY(recorder->isRecording());
    QCOMPARE(recorder->field()->text(), KeyboardShortcutRecorder::recordingPrompt);
    // Control+Shift+R is typed while recording.
    QTest::keyClick(recorder->field(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);

    const std::optional<KeyboardShortcut> stored
            = m_fixture->shortcuts->shortcut(KeyboardShortcutName::toggleRun());
    QVERIFY(stored);
    // What the shortcuts model keeps equals the conversion of the same key and modifiers.
    QCOMPARE(stored,
             KeyboardShortcutKeys::shortcut(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));
    // The listener reads back the key and modifiers that were typed.
    QCOMPARE(KeyboardShortcutKeys::qtKey(stored->carbonKeyCode), Qt::Key_R);
    QCOMPARE(KeyboardShortcutKeys::qtModifiers(stored->carbonModifiers),
             Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!recorder->isRecording());
    QCOMPARE(recorder->field()->text(), KeyboardShortcutRecorder::displayText(stored));
    QVERIFY(recorder->clearButton()->isVisibleTo(recorder));
    // Recording one name leaves the other shortcut unset.
    QCOMPARE(m_fixture->shortcuts->shortcut(KeyboardShortcutName::showConfiguration()),
             std::nullopt);
    draw(QStringLiteral("general-shortcut-recorded"));

    recorder->clearButton()->click();
    QCOMPARE(m_fixture->shortcuts->shortcut(KeyboardShortcutName::toggleRun()), std::nullopt);
    // Clearing writes the string "false" under the shortcut's key rather than removing it, unlike
    // Escape, which writes nothing.
    QCOMPARE(m_fixture->defaults->value(QStringLiteral("shortcuts.toggleRun")).toString(),
             QStringLiteral("false"));
    QCOMPARE(recorder->field()->text(), KeyboardShortcutRecorder::placeholder);
}

void TestSettingsWindow::recordersAreReachedAndLeftWithTab()
{
    SettingsWindowController *controller = openWindow(QStringLiteral("general"));
    QWidget *window = controller->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The tab walk gives the widgets reached by Tab in order and any faults found on the way.
    const QuillstemTest::TabWalk walk = QuillstemTest::walkTabChain(window);
    QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join(u", ")));
    QList<QPushButton *> fields;
    for (QWidget *stop : walk.stops) {
        // Stops named shortcutField are the recorder fields; the General pane must have exactly
        // two.
        if (stop->objectName() == QStringLiteral("shortcutField"))
            fields.append(qobject_cast<QPushButton *>(stop));
    }
    QCOMPARE(fields.size(), 2);
    for (QPushButton *field : fields) {
        QCOMPARE(field->text(), KeyboardShortcutRecorder::placeholder);
        // Space starts the recording; Tab, no shortcut, moves on and gives it up.
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Space);
        QCOMPARE(field->text(), KeyboardShortcutRecorder::recordingPrompt);
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(!field->hasFocus());
        QCOMPARE(field->text(), KeyboardShortcutRecorder::placeholder);
    }
    // Leaving by Tab during recording stores no shortcut.
    QCOMPARE(m_fixture->shortcuts->shortcut(KeyboardShortcutName::toggleRun()), std::nullopt);
}

void TestSettingsWindow::recorderIgnoresPlainKeysAndEscape()
{
    openWindow(QStringLiteral("general"));
    auto *recorder = find<KeyboardShortcutRecorder>(
            pane(), QStringLiteral("shortcutRecorder-showConfiguration"));
    QTest::mouseClick(recorder->field(), Qt::LeftButton);
    // Plain A and Shift+A are both ignored; the recorder keeps recording after them.
    QTest::keyClick(recorder->field(), Qt::Key_A);
    QTest::keyClick(recorder->field(), Qt::Key_A, Qt::ShiftModifier);
    QVERIFY(recorder->isRecording());
    QTest::keyClick(recorder->field(), Qt::Key_Escape);
    QVERIFY(!recorder->isRecording());
    // Escape ends the recording without any key written for that shortcut.
    QVERIFY(!m_fixture->defaults->contains(QStringLiteral("shortcuts.showConfiguration")));
}

void TestSettingsWindow::resetTrustRemovesOnlyTheTrustedProjects_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("Reset Project Trust") << true;
    QTest::newRow("Cancel") << false;
}

void TestSettingsWindow::resetTrustRemovesOnlyTheTrustedProjects()
{
    QFETCH(bool, confirmed);
    const QString trustKey = ProjectTrustStore::defaultKey();
    // One trusted project under the trust key, and the dock icon set so an unrelated key shares
    // the same defaults.
    m_fixture->defaults->setValue(trustKey, QStringList{QStringLiteral("/Projects/SampleApp")});
    m_fixture->preferences->setShowsDockIcon(true);
    m_fixture->confirmAnswer = confirmed;
    openWindow(QStringLiteral("general"));
    find<QPushButton>(pane(), QStringLiteral("resetProjectTrustButton"))->click();
    // The same confirmation is asked once whatever the answer.
    QCOMPARE(m_fixture->confirmations, QStringList{QStringLiteral("Reset Project Trust?")});
    QCOMPARE(m_fixture->defaults->contains(trustKey), !confirmed);
    // The reset must leave unrelated keys in place.
    QVERIFY(m_fixture->defaults->contains(QuillstemPreferences::showsDockIconKey));
}

void TestSettingsWindow::notificationsSwitchAsksOnlyWhenTurnedOn()
{
    m_fixture->preferences->setFailureNotificationsEnabled(false);
    openWindow(QStringLiteral("behavior"));
    auto *row = find<ToggleRow>(pane(), QStringLiteral("notificationsRow"));
    // Opening the pane leaves the permission undetermined, so no request is made until the switch
    // turns on.
    QTRY_COMPARE(m_fixture->notifications->authorizationStatus(), Permission::notDetermined);
    row->toggleSwitch()->click();
    QVERIFY(m_fixture->preferences->failureNotificationsEnabled());
    QTRY_COMPARE(m_fixture->notifications->authorizationStatus(), Permission::authorized);
    // Turning the switch on asks for permission exactly once.
    QCOMPARE(m_fixture->permissionRequests, 1);
    QCOMPARE(row->subtitle(),
             QStringLiteral("Post a desktop notification when an operation fails, even when "
                            "progress stays hidden."));
    // Turning it off asks nothing more, so the count stays at one.
    row->toggleSwitch()->click();
    QVERIFY(!m_fixture->preferences->failureNotificationsEnabled());
    QCOMPARE(m_fixture->permissionRequests, 1);
}

void TestSettingsWindow::blockedNotificationsShowTheWayToSettings()
{
    m_fixture->permission = Permission::denied;
    // One finished run, so the retained run count reads 1.
    m_fixture->recordFinishedRun();
    openWindow(QStringLiteral("behavior"));
    // Retried until timeout, as the denied status reaches the pane after it opens.
    QTRY_VERIFY(shown(pane(), QStringLiteral("notificationsBlockedRow")));
    find<QPushButton>(pane(), QStringLiteral("openNotificationSettingsButton"))->click();
    QCOMPARE(m_fixture->notificationSettingsOpened, 1);
    QCOMPARE(find<TextBlock>(pane(), QStringLiteral("retainedRunsValue"))->text(),
             QStringLiteral("1"));
    draw(QStringLiteral("behavior-notifications-denied"));
    // Turning the feature off hides the blocked row, since there is nothing to be blocked.
    m_fixture->preferences->setFailureNotificationsEnabled(false);
    QVERIFY(!shown(pane(), QStringLiteral("notificationsBlockedRow")));
}

// A desktop with no notification server and no notification settings we know: the row says
// what is missing and offers no button that would do nothing.
void TestSettingsWindow::missingNotificationServiceIsSaidSo()
{
    m_fixture->permission = Permission::unavailable;
    m_fixture->hasNotificationSettings = false;
    openWindow(QStringLiteral("behavior"));
    QTRY_VERIFY(shown(pane(), QStringLiteral("notificationsBlockedRow")));
    QWidget *row = find<QWidget>(pane(), QStringLiteral("notificationsBlockedRow"));
    QCOMPARE(find<TextBlock>(row, QStringLiteral("settingsWarningCaption"))->text(),
             QStringLiteral("No notification service is running."));
    QVERIFY(!shown(pane(), QStringLiteral("openNotificationSettingsButton")));
    draw(QStringLiteral("behavior-no-notification-service"));
}

void TestSettingsWindow::presentationPickerStoresTheChoice()
{
    openWindow(QStringLiteral("behavior"));
    auto *picker = find<QComboBox>(pane(), QStringLiteral("presentationPicker"));
    QSignalSpy writes(m_fixture->defaults.get(), &UserDefaults::valueChanged);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the test
    // emits it; index 2 is the "never" choice.
    picker->setCurrentIndex(2);
    Q_EMIT picker->activated(2);
    QCOMPARE(m_fixture->preferences->runProgressPresentation(), RunProgressPresentation::never);
    QCOMPARE(subtitleOf(pane(), QStringLiteral("presentationRow")),
             QStringLiteral("Never open the progress window automatically; status and logs "
                            "remain available."));
    // Choosing the same entry again must not write a second time.
    Q_EMIT picker->activated(2);
    QCOMPARE(writes.count(), 1);
}

void TestSettingsWindow::clearHistoryAlert_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("records");
    // Confirming leaves no runs; cancelling keeps the one recorded run.
    QTest::newRow("Clear Run History") << true << "0";
    QTest::newRow("Cancel") << false << "1";
}

void TestSettingsWindow::clearHistoryAlert()
{
    QFETCH(bool, confirmed);
    QFETCH(QString, records);
    m_fixture->recordFinishedRun();
    m_fixture->confirmAnswer = confirmed;
    openWindow(QStringLiteral("behavior"));
    auto *clear = find<QPushButton>(pane(), QStringLiteral("clearHistoryButton"));
    QVERIFY(clear->isEnabled());
    // The picture is drawn only in the cancel row, once, while history is still present.
    if (!confirmed)
        draw(QStringLiteral("behavior-history"));
    clear->click();
    QCOMPARE(m_fixture->confirmations, QStringList{QStringLiteral("Clear Run History?")});
    QCOMPARE(find<TextBlock>(pane(), QStringLiteral("retainedRunsValue"))->text(), records);
    // The button is disabled once the history is empty.
    QCOMPARE(clear->isEnabled(), !confirmed);
}

void TestSettingsWindow::activeRunBlocksClearing()
{
    m_fixture->recordFinishedRun();
    openWindow(QStringLiteral("behavior"));
    // The run turns active after the pane is shown, so the pane must follow the change while open.
    m_fixture->runHistory->setRunActive(true);
    QVERIFY(!find<QPushButton>(pane(), QStringLiteral("clearHistoryButton"))->isEnabled());
    QCOMPARE(find<StatusFooter>(pane(), QStringLiteral("behaviorFooter"))->status(),
             QStringLiteral("Run history can be cleared after the current operation finishes."));
}

void TestSettingsWindow::aboutWithoutUpdates()
{
    openWindow(QStringLiteral("about"));
    // The default fixture has no updates, so there is a notice and no check button.
    QVERIFY(shown(pane(), QStringLiteral("updatesUnavailableNotice")));
    QVERIFY(!find(pane(), QStringLiteral("checkForUpdatesButton")));
    QCOMPARE(find<StatusFooter>(pane(), QStringLiteral("aboutFooter"))->status(),
             QStringLiteral("Install a newer build directly to update this copy."));
    QVERIFY(shown(pane(), QStringLiteral("emailSupportLink")));
    // Our own icon above the name, not an empty square.
    const QImage icon = find<QLabel>(pane(), QStringLiteral("applicationIcon"))->pixmap().toImage();
    QVERIFY(!icon.isNull());
    // The centre pixel of the drawn icon must be white.
    QCOMPARE(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(Qt::white));
    draw(QStringLiteral("about-updates-unavailable"));
}

void TestSettingsWindow::aboutDownloadSwitchFollowsChecks()
{
    // With updates made available by the fixture, the download row starts enabled.
    m_fixture->makeUpdatesAvailable(true, true);
    openWindow(QStringLiteral("about"));
    auto *downloads = find<ToggleRow>(pane(), QStringLiteral("backgroundDownloadsRow"));
    QVERIFY(downloads->isEnabled());
    draw(QStringLiteral("about-updates"));
    // Turning automatic checks off must disable and dim the download row and say why.
    find<ToggleRow>(pane(), QStringLiteral("automaticChecksRow"))->toggleSwitch()->click();
    QVERIFY(!m_fixture->updates->automaticallyChecksForUpdates());
    QVERIFY(!downloads->isEnabled());
    QVERIFY(downloads->graphicsEffect());
    QCOMPARE(downloads->subtitle(),
             QStringLiteral("Turn on automatic checks before enabling background downloads."));
}

void TestSettingsWindow::replayOnboarding()
{
    openWindow(QStringLiteral("about"));
    find<QPushButton>(pane(), QStringLiteral("replayOnboardingButton"))->click();
    // One click asks the fixture for exactly one replay.
    QCOMPARE(m_fixture->replays, 1);
}

void TestSettingsWindow::everyControlShowsTheKeyboardFocus_data()
{
    QTest::addColumn<QString>("pane");
    // One row per pane, named after it.
    for (const char *pane : {"general", "behavior", "agents", "about"})
        QTest::newRow(pane) << QString::fromLatin1(pane);
}

void TestSettingsWindow::everyControlShowsTheKeyboardFocus()
{
    QFETCH(QString, pane);
    SettingsWindowController *controller = openWindow(pane);
    // Lists the controls whose keyboard focus cannot be seen; an empty list passes.
    const QStringList unseen = QuillstemTest::focusLookFaults(controller->window());
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
}

// Registers the test class with the shared test main.
QS_REGISTER_TEST(TestSettingsWindow);
#include "tst_SettingsWindow.moc"

/*
 * Qt Test cases for the Agents settings pane, driven through AgentsPaneHarness, whose
 * SettingsWindowFixture holds real launcher, preferences and skill models. Each test first shapes
 * the launcher file on disk with put and sets fixture knobs such as preferences, held work, the
 * confirmation answer or a forced failure. Only then does it open the pane and inspect widgets
 * found by object name. The fixture records every install, uninstall and confirmation, so tests
 * can check which actions actually ran. The copy-button tests swap in their own sleep coroutine so
 * the checkmark's feedback timer ends exactly when the test releases it.
 */
#include "AgentsPaneHarness.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "Views/Settings/SettingsCopyCommandButton.h"
#include "Views/Settings/SettingsLookStyle.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/NoticeCard.h"
#include "WidgetKit/StatusFooter.h"
#include "WidgetKit/SymbolResolver.h"
#include "WidgetKit/ToggleRow.h"
#include "WidgetKit/ToggleSwitch.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using Replacement = CommandLauncherReplacement;

namespace {

// What put leaves at the launcher path: nothing leaves it absent, current and previous write the
// two launcher scripts, linkToTool symlinks to the bundled tool, foreignFile writes an unrelated
// shell script, and foreignLink symlinks to a path outside the temporary root.
enum class Launcher { nothing, current, previous, linkToTool, foreignFile, foreignLink };

// The launcher path as a test left it before the pane reads it.
void put(SettingsWindowFixture &fixture, Launcher launcher)
{
    // The parent folder is created for every case, including nothing, so the later write or link
    // calls always have a directory to land in.
    const QString path = fixture.launcherPath();
    QDir().mkpath(QFileInfo(path).path());
    switch (launcher) {
    case Launcher::nothing:
        return;
    case Launcher::current:
        // On failure, QVERIFY returns from put itself; the failure is still recorded against the
        // running test.
        QVERIFY(SettingsWindowFixture::writeFile(
                path, CommandLauncherScripts::launcherScript().toUtf8(), true));
        return;
    case Launcher::previous:
        QVERIFY(SettingsWindowFixture::writeFile(
                path, CommandLauncherScripts::previousLauncherScript().toUtf8(), true));
        return;
    case Launcher::linkToTool:
        QVERIFY(QFile::link(fixture.bundledTool(), path));
        return;
    case Launcher::foreignFile:
        QVERIFY(SettingsWindowFixture::writeFile(path, "#!/bin/sh\necho mine\n", true));
        return;
    case Launcher::foreignLink:
        // A symlink target need not exist, so this creates a dangling link that the model must
        // still treat as someone else's item.
        QVERIFY(QFile::link(QStringLiteral("/opt/homebrew/bin/quillstem"), path));
        return;
    }
}

} // namespace

// The Agents pane's control switch, launcher card, usage row and trust notice, drawn from real
// models over a temporary system root.
class TestSettingsAgentsPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase once, then init and cleanup around every test function and every
    // data row.
    void initTestCase();
    void init();
    void cleanup();
    void paneFrame();
    void launcherStates_data();
    void launcherStates();
    void workingDisablesBothButtons();
    void controlSwitchChangesLabelAndNotice();
    void replaceAsksFirst_data();
    void replaceAsksFirst();
    void updateAndUninstallNeverAsk();
    void errorIsTheLastMessage();
    void copyButtonPutsTheCommandOnTheClipboard();
    void firstFeedbackTimerClearsTheCheckmark();
    void showingThePaneAgainRefreshesBothModels();

private:
    // Rebuilt for each test and each data row, so disk state, preferences and recorded calls never
    // carry over.
    std::unique_ptr<AgentsPaneHarness> m_harness;
};

void TestSettingsAgentsPane::initTestCase()
{
    // A fixed English locale keeps locale-dependent text in line with the English strings the
    // tests compare.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Installed once for the whole run, before any pane is built, so symbol names resolve to
    // images when widgets are drawn.
    SymbolResolver::setResolver(&SymbolImages::icon);
}

void TestSettingsAgentsPane::init()
{
    m_harness = std::make_unique<AgentsPaneHarness>();
}

void TestSettingsAgentsPane::cleanup()
{
    // Destroying the harness tears down the pane and fixture before the next row's init builds
    // fresh ones.
    m_harness.reset();
}

void TestSettingsAgentsPane::paneFrame()
{
    QWidget *pane = m_harness->open();
    QCOMPARE(pane->objectName(), QStringLiteral("settingsAgentsPane"));
    QCOMPARE(m_harness->find<StatusFooter>(QStringLiteral("agentsFooter"))->status(),
             QStringLiteral("Command-line and agent settings are stored on this computer."));
    auto *launcherRow = m_harness->find<CardRow>(QStringLiteral("launcherRow"));
    // The row shows the plain system path, not the temporary root the fixture actually writes
    // under.
    QCOMPARE(launcherRow->subtitle(), QStringLiteral("/usr/local/bin/quillstem"));
    // Section order, top to bottom.
    QStringList order;
    // Each section's top edge is mapped into pane coordinates and stored as text, in the order the
    // sections should appear.
    for (const QString &name : {QStringLiteral("controlCard"),
                                QStringLiteral("commandLineToolSection"),
                                QStringLiteral("usageSection"),
                                QStringLiteral("agentSkillSection"),
                                QStringLiteral("trustNotice")})
        order.append(QString::number(m_harness->find(name)->mapTo(pane, QPoint()).y()));
    QStringList sorted = order;
    // The comparison is numeric, not textual: for "0", "120", "40" a string sort would keep "120"
    // before "40", but this gives "0", "40", "120", so the check fails.
    std::sort(sorted.begin(), sorted.end(), [](const QString &one, const QString &other) {
        return one.toInt() < other.toInt();
    });
    // Equal lists mean the vertical positions already rise in the listed order.
    QCOMPARE(order, sorted);
    QCOMPARE(m_harness->find<CardRow>(QStringLiteral("usageRow"))->title(),
             QStringLiteral("quillstem --help"));
}

// One row per launcher state, each with the pill title and tint, the action label, the main
// button's text, enabled and prominent flags, uninstall visibility, the inline message count and
// an optional snapshot name.
void TestSettingsAgentsPane::launcherStates_data()
{
    QTest::addColumn<Launcher>("launcher");
    QTest::addColumn<bool>("bundledTool");
    QTest::addColumn<bool>("allowsControl");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("mainButton");
    QTest::addColumn<bool>("mainEnabled");
    QTest::addColumn<bool>("prominent");
    QTest::addColumn<bool>("uninstall");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("picture");

    // A default QColor is invalid, and launcherStates skips the tint comparison for it, so the
    // not-installed pill's tint goes unchecked.
    const QColor secondary;
    QTest::newRow("not installed")
            << Launcher::nothing << true << true << "Not Installed" << secondary
            << "Install the command to let agents control Quillstem from a terminal."
            << "Install Command Line Tool…" << true << true << false << 0 << "";
    QTest::newRow("installed") << Launcher::current << true << true << "Installed"
                               << Palette::systemGreen()
                               << "Agents can run quillstem from any terminal."
                               << "Reinstall…" << true << false << true << 0
                               << "launcher-installed";
    // An older managed script and a bare link to the bundled tool both count as an update, each
    // with one inline message; only the script row draws a snapshot.
    QTest::newRow("update available, older launcher")
            << Launcher::previous << true << true << "Update Available" << Palette::systemBlue()
            << "Update the command to match this Quillstem build."
            << "Update…" << true << true << true << 1 << "launcher-update";
    QTest::newRow("update available, link to the tool")
            << Launcher::linkToTool << true << true << "Update Available" << Palette::systemBlue()
            << "Update the command to match this Quillstem build."
            << "Update…" << true << true << true << 1 << "";
    // An unrelated file is a conflict: the main button reads Replace and stays prominent, but no
    // uninstall button appears for an item the app does not own.
    QTest::newRow("conflict, foreign file")
            << Launcher::foreignFile << true << true << "Conflict" << Palette::systemOrange()
            << "Replacing the existing item cannot be undone by Quillstem."
            << "Replace…" << true << true << false << 1 << "launcher-conflict";
    // The launcher on disk is current, but the model is rebuilt around a missing tool, which alone
    // makes the state unavailable and disables the main button.
    QTest::newRow("unavailable") << Launcher::current << false << true << "Unavailable"
                                 << Palette::systemOrange()
                                 << "This build does not include the bundled command."
                                 << "Install Command Line Tool…" << false << true << false << 0
                                 << "launcher-unavailable";
    // Turning control off keeps the installed pill and buttons; only the label changes, and the
    // trust notice is hidden.
    QTest::newRow("control off, installed")
            << Launcher::current << true << false << "Installed" << Palette::systemGreen()
            << "The command remains installed, but Quillstem is rejecting its requests."
            << "Reinstall…" << true << false << true << 0 << "";
}

void TestSettingsAgentsPane::launcherStates()
{
    QFETCH(Launcher, launcher);
    QFETCH(bool, bundledTool);
    QFETCH(bool, allowsControl);
    QFETCH(QString, pill);
    QFETCH(QColor, tint);
    QFETCH(QString, label);
    QFETCH(QString, mainButton);
    QFETCH(bool, mainEnabled);
    QFETCH(bool, prominent);
    QFETCH(bool, uninstall);
    QFETCH(int, messages);
    QFETCH(QString, picture);
    SettingsWindowFixture &fixture = *m_harness->fixture;
    // Disk state, the optional model rebuild and the preference are all set before open, so the
    // pane reads the final state when it is built.
    put(fixture, launcher);
    if (!bundledTool)
        fixture.makeLauncherModel(fixture.folder.filePath(QStringLiteral("missing/quillstem")));
    fixture.preferences->setAllowsCommandLineControl(allowsControl);
    m_harness->open();

    auto *statusPill = m_harness->find<StatusPill>(QStringLiteral("launcherPill"));
    QCOMPARE(statusPill->title(), pill);
    // Skipped for the invalid colour of the not-installed row.
    if (tint.isValid())
        QCOMPARE(statusPill->tint(), tint);
    QCOMPARE(m_harness->labelOf(QStringLiteral("launcherActionRow")), label);
    auto *main = m_harness->find<QPushButton>(QStringLiteral("launcherButton"));
    QCOMPARE(main->text(), mainButton);
    QCOMPARE(main->isEnabled(), mainEnabled);
    QCOMPARE(SettingsLookStyle::isProminent(main), prominent);
    QCOMPARE(m_harness->shown(QStringLiteral("uninstallLauncherButton")), uninstall);
    // No idle state shows the progress indicator; it appears only while work is running.
    QVERIFY(!m_harness->shown(QStringLiteral("launcherProgress")));
    // Counts only the visible messages inside the command-line section, which is one for update
    // and conflict rows and zero otherwise.
    QCOMPARE(m_harness->shownMessages(m_harness->find(QStringLiteral("commandLineToolSection")))
                     .size(),
             messages);
    QCOMPARE(m_harness->shown(QStringLiteral("trustNotice")), allowsControl);
    // An empty picture name means the row draws no snapshot; draw returns true when the named
    // drawing succeeds.
    if (!picture.isEmpty())
        QVERIFY(m_harness->draw(picture));

    // Pressing the button of a build without the command does nothing, even when forced.
    if (!bundledTool) {
        // Clicking a disabled button does nothing, and after events are processed the fixture has
        // recorded no install.
        main->click();
        QCoreApplication::processEvents();
        QVERIFY(fixture.launcherInstalls.isEmpty());
    }
}

void TestSettingsAgentsPane::workingDisablesBothButtons()
{
    SettingsWindowFixture &fixture = *m_harness->fixture;
    put(fixture, Launcher::previous);
    // The held work keeps the install running until release, so the working state can be
    // inspected; it must be attached before open.
    HeldWork hold;
    fixture.launcherHold = &hold;
    m_harness->open();
    auto *main = m_harness->find<QPushButton>(QStringLiteral("launcherButton"));
    auto *uninstall = m_harness->find<QPushButton>(QStringLiteral("uninstallLauncherButton"));
    main->click();
    // The install starts asynchronously, so the test polls until the model reports working.
    QTRY_VERIFY(fixture.launcher->isWorking());
    QCOMPARE(m_harness->labelOf(QStringLiteral("launcherActionRow")),
             QStringLiteral("Waiting for an administrator to authorize the change…"));
    QVERIFY(m_harness->shown(QStringLiteral("launcherProgress")));
    QVERIFY(!main->isEnabled());
    QVERIFY(!uninstall->isEnabled());
    QVERIFY(m_harness->draw(QStringLiteral("launcher-working")));
    // A second press while the first runs starts nothing.
    Q_EMIT main->clicked();
    Q_EMIT uninstall->clicked();
    // Only the first press ran, and because the older launcher is managed it ran as managedOnly,
    // with no confirmation.
    QCOMPARE(fixture.launcherInstalls, QList<Replacement>{Replacement::managedOnly});
    QCOMPARE(fixture.launcherUninstalls, 0);

    // Releasing the hold lets the install finish; the pill, progress and both buttons then return
    // to the installed state.
    hold.release();
    QTRY_VERIFY(!fixture.launcher->isWorking());
    QCOMPARE(m_harness->find<StatusPill>(QStringLiteral("launcherPill"))->title(),
             QStringLiteral("Installed"));
    QVERIFY(!m_harness->shown(QStringLiteral("launcherProgress")));
    QVERIFY(main->isEnabled());
    QVERIFY(uninstall->isEnabled());
}

void TestSettingsAgentsPane::controlSwitchChangesLabelAndNotice()
{
    SettingsWindowFixture &fixture = *m_harness->fixture;
    put(fixture, Launcher::current);
    // Control is off before open, so the row starts off with the rejecting subtitle and no trust
    // notice.
    fixture.preferences->setAllowsCommandLineControl(false);
    m_harness->open();
    auto *row = m_harness->find<ToggleRow>(QStringLiteral("controlRow"));
    QVERIFY(!row->isOn());
    QCOMPARE(row->subtitle(),
             QStringLiteral("Reject new command-line and agent requests without stopping "
                            "operations already in progress."));
    QVERIFY(!m_harness->shown(QStringLiteral("trustNotice")));

    // The spy counts writes to user defaults, to prove that a toggle writes exactly once.
    QSignalSpy writes(fixture.defaults.get(), &UserDefaults::valueChanged);
    // Clicking the inner switch flows through the preferences into defaults and updates the label,
    // subtitle and notice together.
    row->toggleSwitch()->click();
    QVERIFY(fixture.preferences->allowsCommandLineControl());
    QCOMPARE(fixture.defaults->value(QuillstemPreferences::allowsCommandLineControlKey),
             QVariant(true));
    QCOMPARE(writes.count(), 1);
    QCOMPARE(m_harness->labelOf(QStringLiteral("launcherActionRow")),
             QStringLiteral("Agents can run quillstem from any terminal."));
    QCOMPARE(row->subtitle(),
             QStringLiteral("The bundled command and authorized same-user agents can send "
                            "requests. Command-line runs continue to bypass project trust "
                            "prompts."));
    auto *notice = m_harness->find<NoticeCard>(QStringLiteral("trustNotice"));
    QVERIFY(notice->isVisibleTo(m_harness->pane()));
    QCOMPARE(notice->tint(), Palette::systemOrange());
    // The same value again writes nothing.
    fixture.preferences->setAllowsCommandLineControl(true);
    QCOMPARE(writes.count(), 1);
}

// The path column is where the inline message says the item is: the launcher path for a foreign
// file, but the link target for a foreign link.
void TestSettingsAgentsPane::replaceAsksFirst_data()
{
    QTest::addColumn<Launcher>("launcher");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("foreign file, Replace")
            << Launcher::foreignFile << "/usr/local/bin/quillstem" << true;
    QTest::newRow("foreign file, Cancel")
            << Launcher::foreignFile << "/usr/local/bin/quillstem" << false;
    QTest::newRow("link elsewhere, Replace")
            << Launcher::foreignLink << "/opt/homebrew/bin/quillstem" << true;
}

void TestSettingsAgentsPane::replaceAsksFirst()
{
    QFETCH(Launcher, launcher);
    QFETCH(QString, path);
    QFETCH(bool, confirmed);
    SettingsWindowFixture &fixture = *m_harness->fixture;
    put(fixture, launcher);
    // The fixture's confirmation prompt returns this answer instead of waiting for a user.
    fixture.confirmAnswer = confirmed;
    m_harness->open();
    // Before any press, the conflict is explained inline using the path from the data row.
    QCOMPARE(m_harness->shownMessages(m_harness->find(QStringLiteral("commandLineToolSection"))),
             QStringList{QStringLiteral("A different item exists at ") + path
                         + QStringLiteral(". Quillstem will not replace it without "
                                          "confirmation.")});
    m_harness->find<QPushButton>(QStringLiteral("launcherButton"))->click();
    QCOMPARE(fixture.confirmations, QStringList{QStringLiteral("Replace Existing Command?")});
    // The alert names the launcher's own place, whatever is in the way.
    QCOMPARE(fixture.confirmationMessages,
             QStringList{QStringLiteral("A different file or symbolic link already exists at "
                                        "/usr/local/bin/quillstem. Replacing it cannot be undone "
                                        "by Quillstem.")});
    // On Cancel, nothing is installed after events are processed, and the model stays in conflict.
    if (!confirmed) {
        QCoreApplication::processEvents();
        QVERIFY(fixture.launcherInstalls.isEmpty());
        QCOMPARE(fixture.launcher->state().kind, CommandLineToolInstallationState::Kind::conflict);
        return;
    }
    // A confirmed replace is recorded as Replacement::confirmed, unlike the managedOnly of an
    // update, and the pill then reaches Installed.
    QTRY_COMPARE(fixture.launcherInstalls, QList<Replacement>{Replacement::confirmed});
    QTRY_COMPARE(m_harness->find<StatusPill>(QStringLiteral("launcherPill"))->title(),
                 QStringLiteral("Installed"));
}

void TestSettingsAgentsPane::updateAndUninstallNeverAsk()
{
    SettingsWindowFixture &fixture = *m_harness->fixture;
    put(fixture, Launcher::previous);
    m_harness->open();
    // An older managed launcher gets an explanatory message but is updated without any prompt.
    QCOMPARE(m_harness->shownMessages(m_harness->find(QStringLiteral("commandLineToolSection"))),
             QStringList{QStringLiteral("This managed launcher predates the current Quillstem "
                                        "build. Update it to follow the running app and use its "
                                        "version-matched command.")});
    m_harness->find<QPushButton>(QStringLiteral("launcherButton"))->click();
    // Polled, because the update finishes asynchronously without any hold.
    QTRY_COMPARE(fixture.launcher->state().kind, CommandLineToolInstallationState::Kind::installed);
    QCOMPARE(fixture.launcherInstalls, QList<Replacement>{Replacement::managedOnly});
    m_harness->find<QPushButton>(QStringLiteral("uninstallLauncherButton"))->click();
    QTRY_COMPARE(fixture.launcher->state().kind,
                 CommandLineToolInstallationState::Kind::notInstalled);
    QCOMPARE(fixture.launcherUninstalls, 1);
    // Neither the update nor the uninstall asked for confirmation.
    QVERIFY(fixture.confirmations.isEmpty());
    // After uninstalling, the uninstall button is hidden and the main button goes back to install.
    QVERIFY(!m_harness->shown(QStringLiteral("uninstallLauncherButton")));
    QCOMPARE(m_harness->find<QPushButton>(QStringLiteral("launcherButton"))->text(),
             QStringLiteral("Install Command Line Tool…"));
}

void TestSettingsAgentsPane::errorIsTheLastMessage()
{
    SettingsWindowFixture &fixture = *m_harness->fixture;
    put(fixture, Launcher::foreignFile);
    // The fixture's installer fails with this text; confirming lets the press get past the replace
    // alert to the failing install.
    fixture.launcherFailure = QStringLiteral("The administrator prompt was cancelled");
    fixture.confirmAnswer = true;
    m_harness->open();
    m_harness->find<QPushButton>(QStringLiteral("launcherButton"))->click();
    // Both are polled, since the error may be set before working clears.
    QTRY_VERIFY(fixture.launcher->errorMessage().has_value());
    QTRY_VERIFY(!fixture.launcher->isWorking());
    const QStringList messages
            = m_harness->shownMessages(m_harness->find(QStringLiteral("commandLineToolSection")));
    // The conflict message stays first and the error is appended as the last message, matching the
    // model's text.
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages.first().startsWith(QStringLiteral("A different item exists at ")));
    QCOMPARE(messages.last(), *fixture.launcher->errorMessage());
    QVERIFY(m_harness->draw(QStringLiteral("launcher-error")));
}

void TestSettingsAgentsPane::copyButtonPutsTheCommandOnTheClipboard()
{
    // Shared with the sleep lambda, which is copied into models and then into the pane, so all
    // copies count into one value.
    auto sleeps = std::make_shared<int>(0);
    HeldWork wait;
    // The QPointer becomes null once wait is destroyed at the end of the test, after which any
    // later sleep returns at once.
    QPointer<HeldWork> held(&wait);
    m_harness->fixture->confirmAnswer = false;
    SettingsWindowModels models = m_harness->fixture->models();
    // Only the feedback duration waits for release; any other duration completes immediately, so
    // only the checkmark's timer is held.
    models.sleep = [sleeps, held](std::chrono::milliseconds duration) -> QCoro::Task<> {
        ++*sleeps;
        if (duration == SettingsCopyCommandButton::feedbackDuration && held)
            co_await qCoro(held.data(), &HeldWork::released);
    };
    // Built directly from the edited models rather than through the harness, so the pane uses this
    // sleep.
    auto pane = std::make_unique<SettingsAgentsPane>(models);
    auto *copy = pane->findChild<SettingsCopyCommandButton *>(QStringLiteral("copyCommandButton"));
    QCOMPARE(copy->symbol(), QStringLiteral("doc.on.doc"));
    QCOMPARE(copy->toolTip(), QStringLiteral("Copy the command"));
    QCOMPARE(copy->accessibleName(), QStringLiteral("Copy command"));
    // The clipboard is preset so the test proves the click replaced its contents.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("quillstem --help"));
    QVERIFY(copy->didCopyCommand());
    QCOMPARE(copy->symbol(), QStringLiteral("checkmark"));
    QCOMPARE(copy->accessibleName(), QStringLiteral("Command copied"));
    // One click starts exactly one sleep, which is still held here, so the checkmark remains.
    QCOMPARE(*sleeps, 1);
    // Ending the held sleep clears the copied state and restores the copy symbol and accessible
    // name.
    wait.release();
    QTRY_VERIFY(!copy->didCopyCommand());
    QCOMPARE(copy->symbol(), QStringLiteral("doc.on.doc"));
    QCOMPARE(copy->accessibleName(), QStringLiteral("Copy command"));
}

void TestSettingsAgentsPane::firstFeedbackTimerClearsTheCheckmark()
{
    // Each press waits on its own; the first wait to end takes the checkmark away.
    auto waits = std::make_shared<QList<QPointer<HeldWork>>>();
    // holds owns each HeldWork, while waits keeps guarded pointers the test releases; both are
    // shared so the copied lambda and the test see the same lists.
    auto holds = std::make_shared<std::vector<std::unique_ptr<HeldWork>>>();
    // The button takes its sleep function directly, with each call creating and awaiting its own
    // HeldWork.
    SettingsCopyCommandButton copy([waits, holds](std::chrono::milliseconds) -> QCoro::Task<> {
        holds->push_back(std::make_unique<HeldWork>());
        QPointer<HeldWork> hold = holds->back().get();
        waits->append(hold);
        co_await qCoro(hold.data(), &HeldWork::released);
    });
    copy.click();
    copy.click();
    // Two presses have started two separate waits, neither yet finished.
    QCOMPARE(waits->size(), 2);
    QVERIFY(copy.didCopyCommand());
    // Releasing the first wait clears the checkmark even though the second is still pending.
    waits->at(0)->release();
    QTRY_VERIFY(!copy.didCopyCommand());
    // The second wait ending afterwards leaves the button cleared rather than toggling it again.
    waits->at(1)->release();
    QCoreApplication::processEvents();
    QVERIFY(!copy.didCopyCommand());
}

void TestSettingsAgentsPane::showingThePaneAgainRefreshesBothModels()
{
    SettingsWindowFixture &fixture = *m_harness->fixture;
    m_harness->open();
    QCOMPARE(m_harness->find<StatusPill>(QStringLiteral("launcherPill"))->title(),
             QStringLiteral("Not Installed"));
    // With no skill installed yet, the empty row is the only skill entry shown.
    QVERIFY(m_harness->shown(QStringLiteral("skillEmptyRow")));
    // Changed on disk while the pane is away: a launcher and an untracked managed skill folder.
    put(fixture, Launcher::current);
    // The folder is created first, and the marker file written into it makes it count as a managed
    // skill folder the model has not tracked yet.
    QDir(fixture.claudeFolder()).mkpath(QStringLiteral("."));
    QVERIFY(SettingsWindowFixture::writeFile(fixture.claudeFolder()
                                                     + QStringLiteral("/.quillstem-managed-skill"),
                                             AgentSkillInstallation::markerContents()));
    // Showing the pane again rereads both the launcher and the skill models from disk.
    m_harness->reshow();
    QCOMPARE(m_harness->find<StatusPill>(QStringLiteral("launcherPill"))->title(),
             QStringLiteral("Installed"));
    QCOMPARE(fixture.skills->installations().size(), 1);
    QVERIFY(!m_harness->shown(QStringLiteral("skillEmptyRow")));
    // The new installation gets its own block, looked up by its id.
    QVERIFY(m_harness->block(fixture.skills->installations().constFirst().id()));
}

QS_REGISTER_TEST(TestSettingsAgentsPane);
#include "tst_SettingsAgentsPane.moc"

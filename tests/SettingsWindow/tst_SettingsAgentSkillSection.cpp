/*
 * Tests the Agent Skill part of the settings Agents pane against the application's real skill in a
 * sandbox home. Each test function gets a fresh AgentsPaneHarness in init and opens the window. It
 * adds locations by setting the chooser's answer on the fixture and clicking the add button. Files
 * are then changed on disk, and reshow makes the pane read the new state. Results are checked in
 * the widgets found by object name, in the model and on disk. Answers to confirmations are set on
 * the fixture before the click that leads to them, and several tests also save gallery images of
 * the window.
 */
#include "AgentsPaneHarness.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "Views/Settings/SettingsLookStyle.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/SymbolResolver.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using Kind = AgentSkillInstallationState::Kind;
using Target = AgentSkillInstallationTarget;

namespace {

// The alert titles, checked against fixture().confirmations in the order they were asked.
const QString replaceTitle = QStringLiteral("Replace Existing Agent Skill?");
const QString removeTitle = QStringLiteral("Remove Agent Skill Installation?");
const QString userFilesTitle = QStringLiteral("Delete Files You Added?");

// How itemStates changes things after a successful Claude install, one value per data row.
enum class Setup { notInstalled, installed, updateAvailable, conflict, unavailable, storageError };

// The chooser's options, as enabled or not.
QList<bool> enabledOptions(const SettingsChoice &choice)
{
    // Flags in the chooser's option order. For example, ChatGPT tracked gives {false, true, true}.
    QList<bool> enabled;
    for (const SettingsChoice::Option &option : choice.options)
        enabled.append(option.isEnabled);
    return enabled;
}

} // namespace

// The Agent Skill section of the Agents pane over a sandbox home with the application's real
// skill: the list, each location's state and buttons, the chooser and the alerts.
class TestSettingsAgentSkillSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void emptyList_data();
    void emptyList();
    void itemStates_data();
    void itemStates();
    void workingItemDisablesEveryButton();
    void chooserDisablesTrackedAgents_data();
    void chooserDisablesTrackedAgents();
    void otherFolder_data();
    void otherFolder();
    void replacementAfterAdding_data();
    void replacementAfterAdding();
    void replaceButtonAsksAndOthersDoNot();
    void removalAsksFirst_data();
    void removalAsksFirst();
    void addedFilesAreNamedBeforeAnUpdate_data();
    void addedFilesAreNamedBeforeAnUpdate();
    void addedFilesAreNamedBeforeARemoval();
    void twoLocations();
    void endToEndInASandboxHome();

private:
    // Valid only between init and cleanup, while m_harness exists.
    SettingsWindowFixture &fixture() { return *m_harness->fixture; }
    // Presses the add button and answers the chooser with the option at `index`.
    void addFromPane(qsizetype index);
    // Chooser index 1 is Claude, since the options are ChatGPT, Claude and Other… in that order.
    // Returns a null id when the add did not create exactly one new item.
    QUuid addClaude();
    // Returns nullptr when the item's block is not in the pane.
    QPushButton *button(const QUuid &id, const QString &name) const;
    // Presses an item's state button and waits until the change it started has ended.
    void pressStateButton(const QUuid &id);
    // Returns nullptr when the item has no block.
    StatusPill *pill(const QUuid &id) const;
    // A missing item reads as unavailable, so this cannot tell a removed item from an unavailable
    // one.
    Kind stateOf(const QUuid &id) const;

    // Made again for every test function and data row, so each gets its own temporary folder,
    // defaults and sandbox home.
    std::unique_ptr<AgentsPaneHarness> m_harness;
};

void TestSettingsAgentSkillSection::initTestCase()
{
    // Fixed to US English, so the texts the tests compare match.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Lets the pane's symbols resolve to icons during the tests.
    SymbolResolver::setResolver(&SymbolImages::icon);
}

void TestSettingsAgentSkillSection::init()
{
    m_harness = std::make_unique<AgentsPaneHarness>();
}

void TestSettingsAgentSkillSection::cleanup()
{
    // The harness destructor closes the window before the fixture's models go.
    m_harness.reset();
}

void TestSettingsAgentSkillSection::addFromPane(qsizetype index)
{
    // Set before the click, because the chooser callback returns whatever chooseAnswer holds when
    // it is asked.
    fixture().chooseAnswer = index;
    // Counting from the current size lets this wait for this press's ask even when earlier presses
    // already asked.
    const qsizetype asked = fixture().choices.size();
    m_harness->find<QPushButton>(QStringLiteral("addSkillButton"))->click();
    QTRY_COMPARE(fixture().choices.size(), asked + 1);
    // Lets the pane catch up with what the model did after the answer.
    QCoreApplication::processEvents();
}

QUuid TestSettingsAgentSkillSection::addClaude()
{
    // Both the size check and taking the last item rely on a new item being appended at the end.
    const qsizetype before = fixture().skills->installations().size();
    addFromPane(1);
    if (fixture().skills->installations().size() != before + 1)
        return {};
    return fixture().skills->installations().constLast().id();
}

QPushButton *TestSettingsAgentSkillSection::button(const QUuid &id, const QString &name) const
{
    QWidget *block = m_harness->block(id);
    return block ? m_harness->find<QPushButton>(name, block) : nullptr;
}

void TestSettingsAgentSkillSection::pressStateButton(const QUuid &id)
{
    // The spy starts before the click, so no change signal is missed.
    QSignalSpy changes(fixture().skills.get(), &AgentSkillSettingsModel::installationsChanged);
    button(id, QStringLiteral("skillStateButton"))->click();
    // Both conditions are needed: not working alone is already true before the change starts, so
    // only a change signal followed by not working means it has ended.
    QTRY_VERIFY(!changes.isEmpty() && !fixture().skills->isAnyInstallationWorking());
}

StatusPill *TestSettingsAgentSkillSection::pill(const QUuid &id) const
{
    QWidget *block = m_harness->block(id);
    return block ? m_harness->find<StatusPill>(QStringLiteral("skillItemPill"), block) : nullptr;
}

Kind TestSettingsAgentSkillSection::stateOf(const QUuid &id) const
{
    const auto item = m_harness->fixture->skills->item(id);
    return item ? item->state.kind : Kind::unavailable;
}

void TestSettingsAgentSkillSection::emptyList_data()
{
    QTest::addColumn<bool>("bundled");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<bool>("canAdd");
    // An invalid QColor in the tint column means the pill's tint is not checked.
    QTest::newRow("valid skill in the application") << true << "Not Installed" << QColor() << true;
    QTest::newRow("no skill in the application")
            << false << "Unavailable" << Palette::systemOrange() << false;
}

void TestSettingsAgentSkillSection::emptyList()
{
    QFETCH(bool, bundled);
    QFETCH(QString, pill);
    QFETCH(QColor, tint);
    QFETCH(bool, canAdd);
    if (!bundled)
        fixture().makeSkillModel(std::nullopt);
    m_harness->open();
    auto *row = m_harness->find<CardRow>(QStringLiteral("skillEmptyRow"));
    QVERIFY(row->isVisibleTo(m_harness->pane()));
    QCOMPARE(row->title(), QStringLiteral("Quillstem CLI Expertise"));
    QCOMPARE(row->subtitle(), QStringLiteral("No installation locations are being managed."));
    auto *emptyPill = m_harness->find<StatusPill>(QStringLiteral("skillEmptyPill"));
    QCOMPARE(emptyPill->title(), pill);
    // Only the unavailable row gives a tint to compare.
    if (tint.isValid())
        QCOMPARE(emptyPill->tint(), tint);
    auto *add = m_harness->find<QPushButton>(QStringLiteral("addSkillButton"));
    QCOMPARE(add->text(), QStringLiteral("Install Agent Skill…"));
    QVERIFY(SettingsLookStyle::isProminent(add));
    QCOMPARE(add->isEnabled(), canAdd);
    QCOMPARE(m_harness->labelOf(QStringLiteral("skillAddRow")),
             QStringLiteral("Choose ChatGPT, Claude, or another skills folder."));
    QVERIFY(!m_harness->shown(QStringLiteral("skillListMessage")));
    if (bundled)
        QVERIFY(m_harness->draw(QStringLiteral("skills-nothing-installed")));
}

void TestSettingsAgentSkillSection::itemStates_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("stateButton");
    QTest::addColumn<QString>("listMessage");
    QTest::addColumn<bool>("canAdd");

    // An empty note, state button or list message means that part must not be shown.
    QTest::newRow("not installed") << Setup::notInstalled << "Not Installed"
                                   << ""
                                   << "This tracked installation is missing and can be restored."
                                   << "Install"
                                   << "" << true;
    QTest::newRow("installed") << Setup::installed << "Installed"
                               << ""
                               << "This agent can discover Quillstem CLI expertise automatically."
                               << "Reinstall"
                               << "" << true;
    QTest::newRow("update available")
            << Setup::updateAvailable << "Update Available"
            << "This managed copy differs from the skill bundled with the current Quillstem "
               "build."
            << "Update to the skill bundled with this Quillstem build."
            << "Update"
            << "" << true;
    QTest::newRow("conflict") << Setup::conflict << "Conflict"
                              << "A different skill exists at "
                              << "A different skill is present; replacement requires "
                                 "confirmation."
                              << "Replace…"
                              << "" << true;
    QTest::newRow("unavailable") << Setup::unavailable << "Unavailable"
                                 << ""
                                 << "This build does not include the bundled skill."
                                 << ""
                                 << "" << false;
    // The files are fine, so the item still reads Installed. Only the unreadable store shows,
    // under the list and through the disabled add button.
    QTest::newRow("storage error")
            << Setup::storageError << "Installed"
            << ""
            << "This agent can discover Quillstem CLI expertise automatically."
            << "Reinstall"
            << "Quillstem could not read its saved agent skill installations." << false;
}

void TestSettingsAgentSkillSection::itemStates()
{
    QFETCH(Setup, setup);
    QFETCH(QString, pill);
    QFETCH(QString, note);
    QFETCH(QString, label);
    QFETCH(QString, stateButton);
    QFETCH(QString, listMessage);
    QFETCH(bool, canAdd);
    m_harness->open();
    // Every row starts from a real install into the Claude folder, checked as installed.
    const QUuid id = addClaude();
    QVERIFY(!id.isNull());
    QCOMPARE(stateOf(id), Kind::installed);
    const QString folder = fixture().claudeFolder();
    switch (setup) {
    case Setup::installed:
        break;
    case Setup::notInstalled:
        QVERIFY(QDir(folder).removeRecursively());
        break;
    case Setup::updateAvailable:
        // SKILL.md now differs from the bundled one while the rest of the install stays, which the
        // pane shows as Update Available.
        QVERIFY(SettingsWindowFixture::writeFile(folder + QStringLiteral("/SKILL.md"), "old\n"));
        break;
    case Setup::conflict:
        // The whole folder is replaced by one holding only a foreign SKILL.md, which the pane
        // shows as Conflict rather than an update.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(SettingsWindowFixture::writeFile(folder + QStringLiteral("/SKILL.md"), "mine\n"));
        break;
    case Setup::unavailable:
        // Reopened, so the new controller holds the model rebuilt without a bundled skill. The
        // item is read back from the same store file, so the id still finds its block.
        fixture().makeSkillModel(std::nullopt);
        m_harness->open();
        break;
    case Setup::storageError:
        // The store file is corrupted after the item was saved, so the model next reads a broken
        // file.
        QVERIFY(SettingsWindowFixture::writeFile(fixture().paths->agentSkillInstallationsFile(),
                                                 "{ not json"));
        break;
    }
    // Reshowing makes the pane read its models again after the changes on disk.
    m_harness->reshow();
    QWidget *block = m_harness->block(id);
    QVERIFY(block);
    QCOMPARE(m_harness->find<CardRow>(QStringLiteral("skillItemRow"), block)->title(),
             QStringLiteral("Claude"));
    QCOMPARE(m_harness->find<CardRow>(QStringLiteral("skillItemRow"), block)->subtitle(), folder);
    QCOMPARE(this->pill(id)->title(), pill);
    const QStringList messages = m_harness->shownMessages(block);
    // At most one note per item. startsWith is used because the conflict note goes on with the
    // folder path.
    QCOMPARE(messages.size(), note.isEmpty() ? 0 : 1);
    if (!note.isEmpty())
        QVERIFY2(messages.first().startsWith(note), qPrintable(messages.first()));
    QCOMPARE(m_harness->labelOf(QStringLiteral("skillActionRow"), block), label);
    QVERIFY(button(id, QStringLiteral("removeSkillButton"))->isVisibleTo(block));
    QPushButton *state = button(id, QStringLiteral("skillStateButton"));
    // The unavailable row offers only removal, with no state button.
    QCOMPARE(state->isVisibleTo(block), !stateButton.isEmpty());
    if (!stateButton.isEmpty())
        QCOMPARE(state->text(), stateButton);
    QCOMPARE(m_harness->shown(QStringLiteral("skillListMessage")), !listMessage.isEmpty());
    if (!listMessage.isEmpty())
        QCOMPARE(m_harness->find<CardMessage>(QStringLiteral("skillListMessage"))->message(),
                 listMessage);
    auto *add = m_harness->find<QPushButton>(QStringLiteral("addSkillButton"));
    // Once the list has items, the add button gets a different text and is no longer prominent.
    QCOMPARE(add->text(), QStringLiteral("Add Installation…"));
    QVERIFY(!SettingsLookStyle::isProminent(add));
    QCOMPARE(add->isEnabled(), canAdd);
    if (setup == Setup::storageError)
        QVERIFY(m_harness->draw(QStringLiteral("skills-storage-error")));
}

void TestSettingsAgentSkillSection::workingItemDisablesEveryButton()
{
    m_harness->open();
    const QUuid claude = addClaude();
    // Index 0 adds ChatGPT after Claude, so it becomes the last item.
    addFromPane(0);
    QCOMPARE(fixture().skills->installations().size(), 2);
    const QUuid chatGPT = fixture().skills->installations().constLast().id();
    // Lives on the stack. The fixture's QPointer reads null once it is destroyed at the end of the
    // test.
    HeldWork hold;
    fixture().skillHold = &hold;
    // The Claude reinstall now waits on the hold, so the pane can be inspected mid-change.
    button(claude, QStringLiteral("skillStateButton"))->click();
    QTRY_VERIFY(fixture().skills->isAnyInstallationWorking());
    QCOMPARE(m_harness->labelOf(QStringLiteral("skillActionRow"), m_harness->block(claude)),
             QStringLiteral("Changing this installation…"));
    QVERIFY(m_harness->shown(QStringLiteral("skillItemProgress"), m_harness->block(claude)));
    QVERIFY(!m_harness->shown(QStringLiteral("skillItemProgress"), m_harness->block(chatGPT)));
    QCOMPARE(m_harness->labelOf(QStringLiteral("skillActionRow"), m_harness->block(chatGPT)),
             QStringLiteral("This agent can discover Quillstem CLI expertise automatically."));
    // While any one item works, every item's buttons are disabled, not only those of the working
    // item.
    for (const QUuid &id : {claude, chatGPT}) {
        QVERIFY(!button(id, QStringLiteral("removeSkillButton"))->isEnabled());
        QVERIFY(!button(id, QStringLiteral("skillStateButton"))->isEnabled());
    }
    QVERIFY(!m_harness->find<QPushButton>(QStringLiteral("addSkillButton"))->isEnabled());
    QVERIFY(m_harness->draw(QStringLiteral("skills-working")));
    // Lets the held reinstall finish, after which the buttons come back.
    hold.release();
    QTRY_VERIFY(!fixture().skills->isAnyInstallationWorking());
    QVERIFY(button(chatGPT, QStringLiteral("skillStateButton"))->isEnabled());
    QVERIFY(m_harness->find<QPushButton>(QStringLiteral("addSkillButton"))->isEnabled());
    QCOMPARE(stateOf(claude), Kind::installed);
}

void TestSettingsAgentSkillSection::chooserDisablesTrackedAgents_data()
{
    QTest::addColumn<qsizetype>("tracked");
    QTest::addColumn<QList<bool>>("enabled");
    // Each row gives the chooser index to track and the enabled flags the second ask must show.
    QTest::newRow("ChatGPT tracked") << qsizetype(0) << QList<bool>{false, true, true};
    QTest::newRow("Claude tracked") << qsizetype(1) << QList<bool>{true, false, true};
}

void TestSettingsAgentSkillSection::chooserDisablesTrackedAgents()
{
    QFETCH(qsizetype, tracked);
    QFETCH(QList<bool>, enabled);
    m_harness->open();
    addFromPane(tracked);
    QCOMPARE(fixture().skills->installations().size(), 1);
    const SettingsChoice first = fixture().choices.constFirst();
    QCOMPARE(first.title, QStringLiteral("Install Agent Skill"));
    QCOMPARE(first.message,
             QStringLiteral("ChatGPT uses ~/.agents/skills. Claude uses ~/.claude/skills. Other "
                            "lets you choose a skills folder."));
    // On the first ask nothing is tracked yet, so all three options are enabled.
    QCOMPARE(enabledOptions(first), (QList<bool>{true, true, true}));

    // Answering with the disabled option anyway adds nothing and asks nothing more.
    addFromPane(tracked);
    const SettingsChoice second = fixture().choices.constLast();
    QStringList titles;
    for (const SettingsChoice::Option &option : second.options)
        titles.append(option.title);
    QCOMPARE(titles,
             (QStringList{QStringLiteral("ChatGPT"),
                          QStringLiteral("Claude"),
                          QStringLiteral("Other…")}));
    QCOMPARE(enabledOptions(second), enabled);
    QCOMPARE(fixture().skills->installations().size(), 1);
    QVERIFY(fixture().confirmations.isEmpty());
}

void TestSettingsAgentSkillSection::otherFolder_data()
{
    QTest::addColumn<bool>("chooses");
    QTest::newRow("folder chosen") << true;
    QTest::newRow("panel cancelled") << false;
}

void TestSettingsAgentSkillSection::otherFolder()
{
    QFETCH(bool, chooses);
    // The chosen parent folder. The model installs into its quillstem-cli child, as the
    // destination check below shows.
    const QString parent = fixture().folder.filePath(QStringLiteral("skills"));
    QVERIFY(QDir().mkpath(parent));
    if (chooses)
        fixture().chosenFolder = QUrl::fromLocalFile(parent);
    m_harness->open();
    addFromPane(2);
    // The panel is asked for after the chooser answer, so the test waits for it.
    QTRY_COMPARE(fixture().folderPanels, 1);
    QCoreApplication::processEvents();
    // A cancelled panel adds nothing, and the empty row stays.
    if (!chooses) {
        QVERIFY(fixture().skills->installations().isEmpty());
        QVERIFY(m_harness->shown(QStringLiteral("skillEmptyRow")));
        return;
    }
    QTRY_COMPARE(fixture().skills->installations().size(), 1);
    const AgentSkillInstallationItem item = fixture().skills->installations().constFirst();
    QCOMPARE(item.installation.target, Target::other);
    QCOMPARE(item.installation.destinationPath, parent + QStringLiteral("/quillstem-cli"));
    QCOMPARE(item.state.kind, Kind::installed);
    QCOMPARE(m_harness->find<CardRow>(QStringLiteral("skillItemRow"))->title(),
             QStringLiteral("Other"));
    // The same folder again is refused by the model, which says so under the list.
    addFromPane(2);
    QTRY_COMPARE(fixture().folderPanels, 2);
    QTRY_VERIFY(m_harness->shown(QStringLiteral("skillListMessage")));
    QCOMPARE(m_harness->find<CardMessage>(QStringLiteral("skillListMessage"))->message(),
             QStringLiteral("Quillstem is already tracking an installation at that location."));
    QCOMPARE(fixture().skills->installations().size(), 1);
}

void TestSettingsAgentSkillSection::replacementAfterAdding_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("Replace") << true;
    QTest::newRow("Cancel") << false;
}

void TestSettingsAgentSkillSection::replacementAfterAdding()
{
    QFETCH(bool, confirmed);
    const QString folder = fixture().claudeFolder();
    // The Claude folder already holds a foreign skill before it is added, so the first install
    // finds a conflict.
    QVERIFY(SettingsWindowFixture::writeFile(folder + QStringLiteral("/SKILL.md"), "mine\n"));
    fixture().confirmAnswer = confirmed;
    m_harness->open();
    addFromPane(1);
    // Asked once with the replace title, whichever answer follows.
    QTRY_COMPARE(fixture().confirmations, QStringList{replaceTitle});
    QCOMPARE(fixture().confirmationMessages,
             QStringList{QStringLiteral("A different skill already exists at ") + folder
                         + QStringLiteral(". Replacing it removes that folder, and Quillstem "
                                          "cannot restore it.")});
    // The location is tracked even when the replacement is cancelled.
    QCOMPARE(fixture().skills->installations().size(), 1);
    const QUuid id = fixture().skills->installations().constFirst().id();
    if (confirmed) {
        QTRY_COMPARE(stateOf(id), Kind::installed);
        QCOMPARE(pill(id)->title(), QStringLiteral("Installed"));
        return;
    }
    // On Cancel, the item stays in conflict and the user's folder and SKILL.md are left as they
    // were.
    QCoreApplication::processEvents();
    QCOMPARE(stateOf(id), Kind::conflict);
    // Writing a probe shows the folder still exists and can be written.
    QCOMPARE(SettingsWindowFixture::writeFile(folder + QStringLiteral("/probe"), "x"), true);
    QVERIFY(QFile::exists(folder + QStringLiteral("/SKILL.md")));
    QCOMPARE(m_harness->shownMessages(m_harness->block(id)),
             QStringList{QStringLiteral("A different skill exists at ") + folder
                         + QStringLiteral(". Quillstem will not replace it without "
                                          "confirmation.")});
    QVERIFY(m_harness->draw(QStringLiteral("skills-conflict")));
}

void TestSettingsAgentSkillSection::replaceButtonAsksAndOthersDoNot()
{
    m_harness->open();
    const QUuid id = addClaude();
    const QString folder = fixture().claudeFolder();
    // Reinstall, then Install after the folder went away, then Update: none asks.
    pressStateButton(id);
    // The reinstall ran without asking.
    QCOMPARE(stateOf(id), Kind::installed);
    QVERIFY(QDir(folder).removeRecursively());
    m_harness->reshow();
    // With the folder gone, the state button offers Install.
    QCOMPARE(button(id, QStringLiteral("skillStateButton"))->text(), QStringLiteral("Install"));
    pressStateButton(id);
    QCOMPARE(stateOf(id), Kind::installed);
    QVERIFY(SettingsWindowFixture::writeFile(folder + QStringLiteral("/SKILL.md"), "old\n"));
    m_harness->reshow();
    // A changed SKILL.md turns the button into Update.
    QCOMPARE(button(id, QStringLiteral("skillStateButton"))->text(), QStringLiteral("Update"));
    pressStateButton(id);
    QCOMPARE(stateOf(id), Kind::installed);
    QVERIFY(fixture().confirmations.isEmpty());

    // A foreign folder: "Replace…" asks, and Cancel leaves it.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(SettingsWindowFixture::writeFile(folder + QStringLiteral("/notes.md"), "mine\n"));
    m_harness->reshow();
    QCOMPARE(button(id, QStringLiteral("skillStateButton"))->text(), QStringLiteral("Replace…"));
    // The first click is answered with the default false, so the folder survives and the item
    // stays in conflict.
    button(id, QStringLiteral("skillStateButton"))->click();
    QTRY_COMPARE(fixture().confirmations, QStringList{replaceTitle});
    QCOMPARE(stateOf(id), Kind::conflict);
    QVERIFY(QFile::exists(folder + QStringLiteral("/notes.md")));
    // The second click is confirmed, and the foreign notes.md is gone afterwards.
    fixture().confirmAnswer = true;
    button(id, QStringLiteral("skillStateButton"))->click();
    QTRY_COMPARE(stateOf(id), Kind::installed);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/notes.md")));
}

void TestSettingsAgentSkillSection::removalAsksFirst_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("Remove") << true;
    QTest::newRow("Cancel") << false;
}

void TestSettingsAgentSkillSection::removalAsksFirst()
{
    QFETCH(bool, confirmed);
    m_harness->open();
    const QUuid id = addClaude();
    // Set before the click, since the removal asks straight away.
    fixture().confirmAnswer = confirmed;
    button(id, QStringLiteral("removeSkillButton"))->click();
    QTRY_COMPARE(fixture().confirmations, QStringList{removeTitle});
    QCOMPARE(fixture().confirmationMessages.constFirst(),
             QStringLiteral("Quillstem will remove its managed skill at ")
                     + fixture().claudeFolder()
                     + QStringLiteral(", if present, and stop tracking this location. If you "
                                      "added files to that folder, Quillstem names them and asks "
                                      "before deleting them."));
    QCoreApplication::processEvents();
    // Each outcome mirrors the answer: on Remove the item, its folder and its block all go and the
    // empty row shows, and on Cancel all of them stay.
    QCOMPARE(fixture().skills->installations().isEmpty(), confirmed);
    QCOMPARE(QFileInfo::exists(fixture().claudeFolder()), !confirmed);
    QCOMPARE(m_harness->block(id) != nullptr, !confirmed);
    QCOMPARE(m_harness->shown(QStringLiteral("skillEmptyRow")), confirmed);
}

void TestSettingsAgentSkillSection::addedFilesAreNamedBeforeAnUpdate_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("Update") << true;
    QTest::newRow("Cancel") << false;
}

void TestSettingsAgentSkillSection::addedFilesAreNamedBeforeAnUpdate()
{
    QFETCH(bool, confirmed);
    m_harness->open();
    const QUuid id = addClaude();
    const QString folder = fixture().claudeFolder();
    QVERIFY(SettingsWindowFixture::writeFile(folder + QStringLiteral("/notes.md"), "mine\n"));
    // The two added files are written in the order notes.md then .keep. The alert lists them as
    // ".keep, notes.md", so the check also fixes their listed order.
    QVERIFY(SettingsWindowFixture::writeFile(folder + QStringLiteral("/.keep"), ""));
    m_harness->reshow();
    QCOMPARE(pill(id)->title(), QStringLiteral("Update Available"));
    fixture().confirmAnswer = confirmed;
    button(id, QStringLiteral("skillStateButton"))->click();
    QTRY_COMPARE(fixture().confirmations, QStringList{userFilesTitle});
    QCOMPARE(fixture().confirmationMessages.constFirst(),
             QStringLiteral("The agent skill folder at ") + folder
                     + QStringLiteral(" holds files Quillstem did not install: .keep, notes.md. "
                                      "Updating the skill replaces the whole folder and deletes "
                                      "them, and Quillstem cannot restore them."));
    QCoreApplication::processEvents();
    // A confirmed update deletes the added files, and the item shows no messages afterwards.
    if (confirmed) {
        QTRY_COMPARE(stateOf(id), Kind::installed);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/notes.md")));
        QVERIFY(m_harness->shownMessages(m_harness->block(id)).isEmpty());
        return;
    }
    QCOMPARE(stateOf(id), Kind::updateAvailable);
    QVERIFY(QFile::exists(folder + QStringLiteral("/notes.md")));
    // The item says why nothing changed.
    const QStringList messages = m_harness->shownMessages(m_harness->block(id));
    // Two messages: the update note and, below it, the reason nothing changed, which names
    // notes.md.
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages.last().contains(QStringLiteral("notes.md")));
}

void TestSettingsAgentSkillSection::addedFilesAreNamedBeforeARemoval()
{
    m_harness->open();
    const QUuid id = addClaude();
    const QString folder = fixture().claudeFolder();
    QVERIFY(SettingsWindowFixture::writeFile(folder + QStringLiteral("/notes.md"), "mine\n"));
    // One true answer covers both alerts that follow.
    fixture().confirmAnswer = true;
    // Remove, then the files by name: both answered with the destructive button.
    button(id, QStringLiteral("removeSkillButton"))->click();
    // The removal alert comes first, then the one naming the added file.
    QTRY_COMPARE(fixture().confirmations, (QStringList{removeTitle, userFilesTitle}));
    QVERIFY(fixture().confirmationMessages.last().contains(QStringLiteral(": notes.md. Removing")));
    QTRY_VERIFY(fixture().skills->installations().isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
}

void TestSettingsAgentSkillSection::twoLocations()
{
    m_harness->open();
    // ChatGPT is added before Claude, so its block sits above Claude's.
    addFromPane(0);
    addFromPane(1);
    const QList<AgentSkillInstallationItem> items = fixture().skills->installations();
    QCOMPARE(items.size(), 2);
    QWidget *first = m_harness->block(items.at(0).id());
    QWidget *second = m_harness->block(items.at(1).id());
    QVERIFY(first->mapTo(m_harness->pane(), QPoint()).y()
            < second->mapTo(m_harness->pane(), QPoint()).y());
    auto *firstDivider = m_harness->find<CardDivider>(QStringLiteral("skillItemDivider"), first);
    auto *secondDivider = m_harness->find<CardDivider>(QStringLiteral("skillItemDivider"), second);
    // Only items after the first show a divider, inset 14 from the leading edge.
    QVERIFY(!firstDivider->isVisibleTo(first));
    QVERIFY(secondDivider->isVisibleTo(second));
    QCOMPARE(secondDivider->leadingInset(), 14.0);
    QCOMPARE(m_harness->find<CardRow>(QStringLiteral("skillItemRow"), first)->title(),
             QStringLiteral("ChatGPT"));
    QVERIFY(!m_harness->shown(QStringLiteral("skillEmptyRow")));
    QVERIFY(m_harness->draw(QStringLiteral("skills-installed-two-places")));
}

void TestSettingsAgentSkillSection::endToEndInASandboxHome()
{
    // Install to the Claude location from the pane.
    m_harness->open();
    // Index 1 is Claude.
    addFromPane(1);
    QCOMPARE(fixture().skills->installations().size(), 1);
    const QUuid id = fixture().skills->installations().constFirst().id();
    const QString folder = fixture().claudeFolder();
    QCOMPARE(pill(id)->title(), QStringLiteral("Installed"));
    QVERIFY(QFile::exists(folder + QStringLiteral("/SKILL.md")));
    // The installed folder can be written, which the probe checks and then removes.
    QCOMPARE(SettingsWindowFixture::writeFile(folder + QStringLiteral("/probe"), ""), true);
    QVERIFY(QFile::remove(folder + QStringLiteral("/probe")));
    // A separate store over the same file reads one installation, so the add was saved to disk.
    QCOMPARE(AgentSkillInstallationStore(
                     QUrl::fromLocalFile(fixture().paths->agentSkillInstallationsFile()))
                     .loadInstallations()
                     ->size(),
             1);

    // A file the user adds makes it differ; the pane sees it the next time it is shown.
    QVERIFY(SettingsWindowFixture::writeFile(folder + QStringLiteral("/references/mine.md"),
                                             "my notes\n"));
    m_harness->reshow();
    // The added file alone is enough to make the copy read as differing.
    QCOMPARE(pill(id)->title(), QStringLiteral("Update Available"));

    // Update asks about that file by name, and goes on once confirmed.
    fixture().confirmAnswer = true;
    button(id, QStringLiteral("skillStateButton"))->click();
    QTRY_COMPARE(fixture().confirmations, QStringList{userFilesTitle});
    // The added file is named by its path inside the skill folder.
    QVERIFY(fixture().confirmationMessages.constFirst().contains(
            QStringLiteral(": references/mine.md.")));
    QTRY_COMPARE(pill(id)->title(), QStringLiteral("Installed"));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/references/mine.md")));

    // Remove it: asked once, nothing of the user's is left to name.
    button(id, QStringLiteral("removeSkillButton"))->click();
    // Confirmations build up over the whole test, so the removal adds just its own title after the
    // earlier one.
    QTRY_COMPARE(fixture().confirmations, (QStringList{userFilesTitle, removeTitle}));
    QTRY_VERIFY(fixture().skills->installations().isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    // Only the skill folder goes. Its parent skills folder in the sandbox home stays.
    QVERIFY(QFileInfo::exists(fixture().home() + QStringLiteral("/.claude/skills")));
    // The saved store is empty again after the removal.
    QVERIFY(AgentSkillInstallationStore(
                    QUrl::fromLocalFile(fixture().paths->agentSkillInstallationsFile()))
                    .loadInstallations()
                    ->isEmpty());
    QVERIFY(m_harness->shown(QStringLiteral("skillEmptyRow")));
}

QS_REGISTER_TEST(TestSettingsAgentSkillSection);
#include "tst_SettingsAgentSkillSection.moc"

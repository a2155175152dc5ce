/*
 * Checks, without building any widget, the titles, pill colours, button looks and message lists
 * that the settings text helpers produce for the command-line launcher and for agent skill
 * installations. Each data-driven slot fills a QTest table in its _data function, with one row per
 * model state, and the matching slot fetches the columns by name and type and compares each
 * helper's result with that row. Launcher rows combine an installation state with a working flag
 * and a control switch. Skill rows combine an installation state with a per-item working flag and
 * a pane-wide one. The remaining slots pin the exact wording of alerts, the destination chooser
 * and the joined list of user-added files.
 */
#include "ViewModels/Settings/SettingsAgentSkillTexts.h"
#include "ViewModels/Settings/SettingsAgentsTexts.h"
#include "support/TestMain.h"

#include <QTest>

using LauncherState = CommandLineToolInstallationState;
using SkillState = AgentSkillInstallationState;
using Target = AgentSkillInstallationTarget;
using Tint = SettingsStatusLook::Tint;
using Style = SettingsStatusLook::ButtonStyle;

namespace {

// Reduces messages to their symbol strings, so a test can compare which messages appear and in
// what order without restating each message's text. An empty list gives an empty list.
QStringList symbolsOf(const QList<SettingsStatusLook::Message> &messages)
{
    QStringList symbols;
    for (const SettingsStatusLook::Message &message : messages)
        symbols.append(message.symbol);
    return symbols;
}

// Label expected for a not-installed launcher whether the control switch is on or off. The switch
// therefore changes the label only once something is installed.
const QString installLabel
        = QStringLiteral("Install the command to let agents control Quillstem from a terminal.");
// Label expected when the launcher is installed or has an update but control is off. Every row
// using it passes allowsControl as false and working as false.
const QString rejectingLabel
        = QStringLiteral("The command remains installed, but Quillstem is rejecting its requests.");
// Label expected whenever a change is in progress. The working rows show it outranks both the
// install label and the rejecting label.
const QString waitingLabel
        = QStringLiteral("Waiting for an administrator to authorize the change…");

} // namespace

// What the Agents pane shows for each state of its models, read without a window.
class TestSettingsAgentsTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlSubtitle();
    // QTest pairs each table with its test by name: the table slot is the test slot's name plus
    // the _data suffix, and it runs before each row of the test.
    void launcherStates_data();
    void launcherStates();
    void launcherMessagesInOrder_data();
    void launcherMessagesInOrder();
    void launcherReplacementNamesTheLauncher();
    void skillTargets_data();
    void skillTargets();
    void skillStates_data();
    void skillStates();
    void skillList_data();
    void skillList();
    void chooserDisablesTrackedAgents_data();
    void chooserDisablesTrackedAgents();
    void skillAlertsNameTheLocation();
    void userFilesAreNamed_data();
    void userFilesAreNamed();
};

// The subtitle under the control switch depends only on whether control is allowed, and both
// wordings are pinned exactly.
void TestSettingsAgentsTexts::controlSubtitle()
{
    QCOMPARE(SettingsAgentsTexts::controlSubtitle(true),
             QStringLiteral("The bundled command and authorized same-user agents can send "
                            "requests. Command-line runs continue to bypass project trust "
                            "prompts."));
    QCOMPARE(SettingsAgentsTexts::controlSubtitle(false),
             QStringLiteral("Reject new command-line and agent requests without stopping "
                            "operations already in progress."));
}

// Columns are the launcher state, whether an install change is running and whether control is
// allowed, then the expected pill, label, main button and two flags. Row values must follow this
// column order and types.
void TestSettingsAgentsTexts::launcherStates_data()
{
    QTest::addColumn<LauncherState>("state");
    QTest::addColumn<bool>("working");
    QTest::addColumn<bool>("allowsControl");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<Tint>("tint");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("mainButton");
    QTest::addColumn<Style>("style");
    QTest::addColumn<bool>("mainEnabled");
    QTest::addColumn<bool>("uninstall");
    QTest::addColumn<bool>("asksFirst");

    // Not installed gives a grey pill and a prominent, enabled install button, with no uninstall
    // button and no confirmation before the main action.
    QTest::newRow("not installed")
            << LauncherState::notInstalled() << false << true << "Not Installed" << Tint::secondary
            << installLabel << "Install Command Line Tool…" << Style::borderedProminent << true
            << false << false;
    QTest::newRow("installed") << LauncherState::installed() << false << true << "Installed"
                               << Tint::green << "Agents can run quillstem from any terminal."
                               << "Reinstall…" << Style::standard << true << true << false;
    QTest::newRow("update available")
            << LauncherState::updateAvailable() << false << true << "Update Available" << Tint::blue
            << "Update the command to match this Quillstem build."
            << "Update…" << Style::borderedProminent << true << true << false;
    // Conflict is the only row whose main button asks first and the only one labelled Replace….
    // This matches its label, which says the replacement cannot be undone.
    QTest::newRow("conflict") << LauncherState::conflict(QStringLiteral("/opt/other/quillstem"))
                              << false << true << "Conflict" << Tint::orange
                              << "Replacing the existing item cannot be undone by Quillstem."
                              << "Replace…" << Style::borderedProminent << true << false << true;
    // Unavailable keeps the install wording but disables the main button even when nothing is
    // running, because the build has no bundled command to install.
    QTest::newRow("unavailable") << LauncherState::unavailable() << false << true << "Unavailable"
                                 << Tint::orange
                                 << "This build does not include the bundled command."
                                 << "Install Command Line Tool…" << Style::borderedProminent
                                 << false << false << false;
    // In working rows the main button is disabled and the label becomes the waiting text, while
    // the pill, button title and style still follow the state.
    QTest::newRow("working, not installed")
            << LauncherState::notInstalled() << true << true << "Not Installed" << Tint::secondary
            << waitingLabel << "Install Command Line Tool…" << Style::borderedProminent << false
            << false << false;
    // Working with control off still shows the waiting label, so the working check takes
    // precedence over the control check.
    QTest::newRow("working, installed, control off")
            << LauncherState::installed() << true << false << "Installed" << Tint::green
            << waitingLabel << "Reinstall…" << Style::standard << false << true << false;
    QTest::newRow("working, unavailable")
            << LauncherState::unavailable() << true << true << "Unavailable" << Tint::orange
            << waitingLabel << "Install Command Line Tool…" << Style::borderedProminent << false
            << false << false;
    // With control off and nothing running, installed and update-available launchers show the
    // rejecting label. Their pill and button stay the same as with control on.
    QTest::newRow("control off, installed")
            << LauncherState::installed() << false << false << "Installed" << Tint::green
            << rejectingLabel << "Reinstall…" << Style::standard << true << true << false;
    QTest::newRow("control off, update available")
            << LauncherState::updateAvailable() << false << false << "Update Available"
            << Tint::blue << rejectingLabel << "Update…" << Style::borderedProminent << true << true
            << false;
    QTest::newRow("control off, not installed")
            << LauncherState::notInstalled() << false << false << "Not Installed" << Tint::secondary
            << installLabel << "Install Command Line Tool…" << Style::borderedProminent << true
            << false << false;
}

// Each fetch must match a column name and type added in launcherStates_data. Every helper is
// checked against the same row.
void TestSettingsAgentsTexts::launcherStates()
{
    QFETCH(LauncherState, state);
    QFETCH(bool, working);
    QFETCH(bool, allowsControl);
    QFETCH(QString, pill);
    QFETCH(Tint, tint);
    QFETCH(QString, label);
    QFETCH(QString, mainButton);
    QFETCH(Style, style);
    QFETCH(bool, mainEnabled);
    QFETCH(bool, uninstall);
    QFETCH(bool, asksFirst);
    // The pill depends on the state alone. Only the label takes both the working and the control
    // flags, and the main button takes working but not control.
    QCOMPARE(SettingsAgentsTexts::launcherPill(state), (SettingsStatusLook::Pill{pill, tint}));
    QCOMPARE(SettingsAgentsTexts::launcherStatusLabel(state, working, allowsControl), label);
    QCOMPARE(SettingsAgentsTexts::launcherMainButton(state, working),
             (SettingsStatusLook::Button{mainButton, style, mainEnabled}));
    // Across these rows, uninstall is shown for the installed and update-available states only.
    QCOMPARE(SettingsAgentsTexts::showsUninstall(state), uninstall);
    QCOMPARE(SettingsAgentsTexts::mainButtonAsksFirst(state), asksFirst);
}

// Each row gives a launcher state, an optional error string and the expected message symbols in
// order.
void TestSettingsAgentsTexts::launcherMessagesInOrder_data()
{
    QTest::addColumn<LauncherState>("state");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<QStringList>("symbols");
    // Messages are identified here only by their symbol strings, and only the presence and order
    // of those symbols are compared.
    const QString conflict = QStringLiteral("exclamationmark.triangle.fill");
    const QString update = QStringLiteral("arrow.triangle.2.circlepath.circle.fill");
    const QString error = QStringLiteral("xmark.circle.fill");
    const std::optional<QString> failure = QStringLiteral("User canceled. (-128)");
    // An installed launcher with no error yields no messages at all.
    QTest::newRow("installed") << LauncherState::installed() << std::optional<QString>()
                               << QStringList();
    QTest::newRow("installed, error")
            << LauncherState::installed() << failure << QStringList{error};
    // The state's own message comes before the error: conflict then error here, and update then
    // error two rows below.
    QTest::newRow("conflict, error")
            << LauncherState::conflict(QStringLiteral("/usr/local/bin/quillstem")) << failure
            << QStringList{conflict, error};
    QTest::newRow("update available")
            << LauncherState::updateAvailable() << std::optional<QString>() << QStringList{update};
    QTest::newRow("update available, error")
            << LauncherState::updateAvailable() << failure << QStringList{update, error};
}

void TestSettingsAgentsTexts::launcherMessagesInOrder()
{
    QFETCH(LauncherState, state);
    QFETCH(std::optional<QString>, error);
    QFETCH(QStringList, symbols);
    const QList<SettingsStatusLook::Message> messages
            = SettingsAgentsTexts::launcherMessages(state, error);
    // Comparing the symbols fixes which messages appear and in what order.
    QCOMPARE(symbolsOf(messages), symbols);
    // When an error is given, the last message must equal the shared error-message look built from
    // that exact text. This shows the error is appended after any state message.
    if (error)
        QCOMPARE(messages.constLast(), SettingsStatusLook::errorMessage(*error));
}

void TestSettingsAgentsTexts::launcherReplacementNamesTheLauncher()
{
    // The note names what is in the way; the alert names the launcher's own place.
    const QList<SettingsStatusLook::Message> messages = SettingsAgentsTexts::launcherMessages(
            LauncherState::conflict(QStringLiteral("/opt/homebrew/bin/quillstem")), std::nullopt);
    // The conflict note takes its path from the state, uses orange with the warning symbol, and
    // comes first.
    QCOMPARE(messages.constFirst(),
             (SettingsStatusLook::Message{
                     QStringLiteral("exclamationmark.triangle.fill"),
                     Tint::orange,
                     QStringLiteral("A different item exists at /opt/homebrew/bin/quillstem. "
                                    "Quillstem will not replace it without confirmation.")}));
    // The replacement alert takes the launcher's own path as an argument, independent of the
    // conflicting path carried in the state. The two calls use different paths.
    QCOMPARE(SettingsAgentsTexts::launcherReplacementMessage(
                     QStringLiteral("/usr/local/bin/quillstem")),
             QStringLiteral("A different file or symbolic link already exists at "
                            "/usr/local/bin/quillstem. Replacing it cannot be undone by "
                            "Quillstem."));
}

// Each agent target maps to a title, a symbol and a list of two colours.
void TestSettingsAgentsTexts::skillTargets_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QList<Tint>>("colors");
    QTest::newRow("ChatGPT") << Target::chatGPT << "ChatGPT"
                             << "sparkles" << QList<Tint>{Tint::teal, Tint::cyan};
    QTest::newRow("Claude") << Target::claude << "Claude"
                            << "brain.head.profile" << QList<Tint>{Tint::orange, Tint::pink};
    QTest::newRow("Other") << Target::other << "Other"
                           << "folder.fill" << QList<Tint>{Tint::blue, Tint::indigo};
}

void TestSettingsAgentsTexts::skillTargets()
{
    QFETCH(Target, target);
    QFETCH(QString, title);
    QFETCH(QString, symbol);
    QFETCH(QList<Tint>, colors);
    // TargetLook is compared as a whole, so the title, the symbol and both colours, in order, must
    // match.
    QCOMPARE(SettingsAgentSkillTexts::targetLook(target),
             (SettingsAgentSkillTexts::TargetLook{title, symbol, colors}));
}

// Columns are the skill state, whether this item is being changed, and whether any item in the
// list is. After them come the expected pill, the state-message symbol (empty when the state has
// no message), the label and the button.
void TestSettingsAgentsTexts::skillStates_data()
{
    QTest::addColumn<SkillState>("state");
    QTest::addColumn<bool>("working");
    QTest::addColumn<bool>("anyWorking");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<Tint>("tint");
    QTest::addColumn<QString>("messageSymbol");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("button");
    QTest::addColumn<Style>("style");
    QTest::addColumn<bool>("buttonEnabled");

    // Not installed, installed and unavailable carry no state message; update available and
    // conflict each carry one.
    QTest::newRow("not installed") << SkillState::notInstalled() << false << false
                                   << "Not Installed" << Tint::secondary << ""
                                   << "This tracked installation is missing and can be restored."
                                   << "Install" << Style::borderedProminent << true;
    QTest::newRow("installed") << SkillState::installed() << false << false << "Installed"
                               << Tint::green << ""
                               << "This agent can discover Quillstem CLI expertise automatically."
                               << "Reinstall" << Style::standard << true;
    QTest::newRow("update available")
            << SkillState::updateAvailable() << false << false << "Update Available" << Tint::blue
            << "arrow.triangle.2.circlepath.circle.fill"
            << "Update to the skill bundled with this Quillstem build."
            << "Update" << Style::borderedProminent << true;
    // Unlike the launcher's conflict row, the skill's Replace… button uses the standard style
    // rather than the prominent one.
    QTest::newRow("conflict") << SkillState::conflict(
            QStringLiteral("/home/ada/.claude/skills/quillstem-cli"))
                              << false << false << "Conflict" << Tint::orange
                              << "exclamationmark.triangle.fill"
                              << "A different skill is present; replacement requires confirmation."
                              << "Replace…" << Style::standard << true;
    // An empty button title means the state has no button at all. The style and enabled columns
    // are then unused.
    QTest::newRow("unavailable") << SkillState::unavailable() << false << false << "Unavailable"
                                 << Tint::orange << ""
                                 << "This build does not include the bundled skill."
                                 << "" << Style::standard << false;
    // A change to this item replaces the label with the in-progress text but keeps the state
    // message and button title. The button is disabled because anyWorking is true.
    QTest::newRow("working") << SkillState::updateAvailable() << true << true << "Update Available"
                             << Tint::blue << "arrow.triangle.2.circlepath.circle.fill"
                             << "Changing this installation…"
                             << "Update" << Style::borderedProminent << false;
    // Another item's change disables this button without changing this item's label, since only
    // working feeds the label and only anyWorking feeds the button.
    QTest::newRow("another item working")
            << SkillState::installed() << false << true << "Installed" << Tint::green << ""
            << "This agent can discover Quillstem CLI expertise automatically."
            << "Reinstall" << Style::standard << false;
}

void TestSettingsAgentsTexts::skillStates()
{
    QFETCH(SkillState, state);
    QFETCH(bool, working);
    QFETCH(bool, anyWorking);
    QFETCH(QString, pill);
    QFETCH(Tint, tint);
    QFETCH(QString, messageSymbol);
    QFETCH(QString, label);
    QFETCH(QString, button);
    QFETCH(Style, style);
    QFETCH(bool, buttonEnabled);
    QCOMPARE(SettingsAgentSkillTexts::itemPill(state), (SettingsStatusLook::Pill{pill, tint}));
    // itemStateMessage returns an optional, and a missing message is compared as an empty symbol.
    const auto message = SettingsAgentSkillTexts::itemStateMessage(state);
    QCOMPARE(message ? message->symbol : QString(), messageSymbol);
    // The label takes only this item's working flag.
    QCOMPARE(SettingsAgentSkillTexts::itemStatusLabel(state, working), label);
    // The button takes only the pane-wide working flag.
    const auto stateButton = SettingsAgentSkillTexts::itemStateButton(state, anyWorking);
    // Rows without a button title require an empty optional and return before the struct
    // comparison.
    if (button.isEmpty()) {
        QVERIFY(!stateButton);
        return;
    }
    QCOMPARE(stateButton, (SettingsStatusLook::Button{button, style, buttonEnabled}));
}

// Columns describe the list of tracked skill installations: whether it is empty, whether a bundled
// skill exists, whether adding is allowed and the two optional errors. The expected empty-list
// pill title, message text and add-button look follow.
void TestSettingsAgentsTexts::skillList_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("canAdd");
    QTest::addColumn<std::optional<QString>>("storageError");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<QString>("emptyPill");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("addButton");
    QTest::addColumn<bool>("prominent");

    // none is the absent value used in either error column.
    const std::optional<QString> none;
    const QString unreadable
            = QStringLiteral("Quillstem could not read its saved agent skill installations.");
    const QString tracked
            = QStringLiteral("Quillstem is already tracking an installation at that location.");
    // An empty list gets a prominent Install Agent Skill… button, while a non-empty list gets a
    // standard Add Installation… button.
    QTest::newRow("nothing tracked") << true << true << true << none << none << "Not Installed"
                                     << ""
                                     << "Install Agent Skill…" << true;
    // With no bundled skill, the empty-list pill reads Unavailable and adding is disabled.
    QTest::newRow("nothing tracked, no bundled skill")
            << true << false << false << none << none << "Unavailable"
            << ""
            << "Install Agent Skill…" << true;
    QTest::newRow("locations tracked") << false << true << true << none << none << ""
                                       << ""
                                       << "Add Installation…" << false;
    QTest::newRow("general error")
            << false << true << true << none << std::optional<QString>(tracked) << "" << tracked
            << "Add Installation…" << false;
    // When both errors are present, only the storage error is shown.
    QTest::newRow("storage error wins")
            << false << true << false << std::optional<QString>(unreadable)
            << std::optional<QString>(tracked) << "" << unreadable << "Add Installation…" << false;
}

void TestSettingsAgentsTexts::skillList()
{
    QFETCH(bool, empty);
    QFETCH(bool, available);
    QFETCH(bool, canAdd);
    QFETCH(std::optional<QString>, storageError);
    QFETCH(std::optional<QString>, error);
    QFETCH(QString, emptyPill);
    QFETCH(QString, message);
    QFETCH(QString, addButton);
    QFETCH(bool, prominent);
    // The empty-list pill is checked only for empty rows. Its tint is grey when a bundled skill
    // exists and orange otherwise.
    if (empty) {
        const SettingsStatusLook::Pill pill = SettingsAgentSkillTexts::emptyListPill(available);
        QCOMPARE(pill.title, emptyPill);
        QCOMPARE(pill.tint, available ? Tint::secondary : Tint::orange);
    }
    // listMessage returns an optional. An empty expected text requires no message; otherwise the
    // message must be the shared error look for that text.
    const auto row = SettingsAgentSkillTexts::listMessage(storageError, error);
    if (message.isEmpty())
        QVERIFY(!row);
    else
        QCOMPARE(row, SettingsStatusLook::errorMessage(message));
    // The add button's enabled flag is canAdd itself, and in every row prominence follows the
    // empty flag.
    QCOMPARE(SettingsAgentSkillTexts::addButton(empty, canAdd),
             (SettingsStatusLook::Button{
                     addButton, prominent ? Style::borderedProminent : Style::standard, canAdd}));
}

// All four combinations of which of the two named agents are already tracked.
void TestSettingsAgentsTexts::chooserDisablesTrackedAgents_data()
{
    QTest::addColumn<bool>("chatGPT");
    QTest::addColumn<bool>("claude");
    QTest::newRow("none tracked") << false << false;
    QTest::newRow("ChatGPT tracked") << true << false;
    QTest::newRow("Claude tracked") << false << true;
    QTest::newRow("both tracked") << true << true;
}

void TestSettingsAgentsTexts::chooserDisablesTrackedAgents()
{
    QFETCH(bool, chatGPT);
    QFETCH(bool, claude);
    using Choice = SettingsAgentSkillTexts::DestinationChoice;
    // The chooser always lists the two named agents and then Other…, in that order. A tracked
    // agent's entry is disabled, while Other… stays enabled in every row.
    QCOMPARE(SettingsAgentSkillTexts::destinationChoices(chatGPT, claude),
             (QList<Choice>{{QStringLiteral("ChatGPT"), Target::chatGPT, !chatGPT},
                            {QStringLiteral("Claude"), Target::claude, !claude},
                            {QStringLiteral("Other…"), Target::other, true}}));
}

// Both alerts embed the exact path when one is given and fall back to a generic phrase for
// nullopt.
void TestSettingsAgentsTexts::skillAlertsNameTheLocation()
{
    const QString path = QStringLiteral("/home/ada/.claude/skills/quillstem-cli");
    QCOMPARE(SettingsAgentSkillTexts::replacementMessage(path),
             QStringLiteral("A different skill already exists at "
                            "/home/ada/.claude/skills/quillstem-cli. Replacing it removes that "
                            "folder, and Quillstem cannot restore it."));
    // Without a path, the alert names the selected location instead.
    QCOMPARE(SettingsAgentSkillTexts::replacementMessage(std::nullopt),
             QStringLiteral("A different skill already exists at the selected location. "
                            "Replacing it removes that folder, and Quillstem cannot restore it."));
    // Files a user added are asked about by name before they go, so the removal alert promises
    // only that.
    const QString removal = SettingsAgentSkillTexts::removalMessage(path);
    QCOMPARE(removal,
             QStringLiteral("Quillstem will remove its managed skill at "
                            "/home/ada/.claude/skills/quillstem-cli, if present, and stop tracking "
                            "this location. If you added files to that folder, Quillstem names "
                            "them and asks before deleting them."));
    // The removal text must not contain the word never, which keeps it consistent with asking
    // before deleting user files.
    QVERIFY(!removal.contains(QStringLiteral("never")));
    // Only the opening of the path-less removal text is pinned.
    QVERIFY(SettingsAgentSkillTexts::removalMessage(std::nullopt)
                    .startsWith(QStringLiteral("Quillstem will remove its managed skill at the "
                                               "selected location, if present")));
}

// Rows pin how files the app did not install are joined into one text, with names separated by a
// comma and a space.
void TestSettingsAgentsTexts::userFilesAreNamed_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("list");
    QTest::newRow("one") << QStringList{QStringLiteral("notes.md")} << "notes.md";
    QTest::newRow("hidden and nested")
            << QStringList{QStringLiteral(".keep"), QStringLiteral("references/mine.md")}
            << ".keep, references/mine.md";
    // Builds names f01 to f12; the first ten go into both lists and the last two only into twelve.
    QStringList ten;
    QStringList twelve;
    for (int index = 1; index <= 12; ++index) {
        // arg with field width 2, base 10 and '0' padding turns 1 into f01 and leaves 12 as f12.
        const QString name = QStringLiteral("f%1").arg(index, 2, 10, QLatin1Char('0'));
        if (index <= 10)
            ten.append(name);
        twelve.append(name);
    }
    // Ten names are all listed.
    QTest::newRow("ten, all named") << ten << ten.join(QStringLiteral(", "));
    // Twelve names list the first ten and count the rest: 12 minus 10 gives the 2 in and 2 more.
    QTest::newRow("twelve, two counted")
            << twelve << ten.join(QStringLiteral(", ")) + QStringLiteral(" and 2 more");
}

void TestSettingsAgentsTexts::userFilesAreNamed()
{
    QFETCH(QStringList, files);
    QFETCH(QString, list);
    // fileList gives the joined text, which both alerts below then embed.
    QCOMPARE(SettingsAgentSkillTexts::fileList(files), list);
    const QString path = QStringLiteral("/home/ada/.agents/skills/quillstem-cli");
    // The update and removal alerts share an opening with the path and the file list, and differ
    // only in their closing sentence.
    QCOMPARE(SettingsAgentSkillTexts::userFilesUpdateMessage(path, files),
             QStringLiteral("The agent skill folder at /home/ada/.agents/skills/quillstem-cli "
                            "holds files Quillstem did not install: ")
                     + list
                     + QStringLiteral(". Updating the skill replaces the whole folder and deletes "
                                      "them, and Quillstem cannot restore them."));
    QCOMPARE(SettingsAgentSkillTexts::userFilesRemovalMessage(path, files),
             QStringLiteral("The agent skill folder at /home/ada/.agents/skills/quillstem-cli "
                            "holds files Quillstem did not install: ")
                     + list
                     + QStringLiteral(". Removing the skill deletes them with the folder, and "
                                      "Quillstem cannot restore them."));
}

QS_REGISTER_TEST(TestSettingsAgentsTexts);
#include "tst_SettingsAgentsTexts.moc"

/*
 * Drives the configuration window through its widgets, found by object name, over a real store, a
 * scripted toolchain and a real run coordinator. The tests cover saving and activating drafts, the
 * buttons and status pill for each save state, Run writing the configuration before it runs, Stop
 * handing the operation on, renaming, the sidebar's rows and selection, deletion confirmed here or
 * done elsewhere, unavailable destinations, and the window's placement and keyboard focus. Several
 * tests also save a picture of the window at a fixed size through the shared gallery writer.
 */
#include "ConfigurationWindowFixture.h"
#include "DeletedElsewhere.h"
#include "Look/SymbolImages.h"
#include "Views/Configuration/ConfigurationDetailHeader.h"
#include "Views/Configuration/ConfigurationSidebar.h"
#include "Views/Configuration/ConfigurationStatusBar.h"
#include "Views/Form/DisclosureHeader.h"
#include "Views/Form/ElidedText.h"
#include "Views/Form/MultilineEntryField.h"
#include "Views/Form/StatusPill.h"
#include "WidgetKit/SymbolResolver.h"
#include "WidgetKit/WindowPlacement.h"
#include "support/FocusLook.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

using namespace EditorSamples;

namespace {

// Pictures are taken at one fixed size, and longNamesElideAndNeverScrollSideways splits this same
// width between the sidebar and the detail.
constexpr int galleryWidth = 960;
constexpr int galleryHeight = 700;

// A function-local static, so every test shares one writer for the "configuration" gallery,
// created on first use.
QuillstemTest::GalleryWriter &gallery()
{
    static QuillstemTest::GalleryWriter writer(QStringLiteral("configuration"));
    return writer;
}

// Events are processed after the resize so the new layout is applied before the window is saved as
// a picture.
void draw(ConfigurationWindowFixture &fixture, const QString &name)
{
    fixture.window()->resize(galleryWidth, galleryHeight);
    QApplication::processEvents();
    QVERIFY(gallery().save(fixture.window(), name));
}

// Looks the button up by object name; a name that matches no button gives null.
QPushButton *button(ConfigurationWindowFixture &fixture, const char *name)
{
    return fixture.find<QPushButton>(QString::fromLatin1(name));
}

// Keys as the keyboard sends them: to the window, which hands them to whatever has the focus
// then, the window itself when nothing has.
void typeIntoTheWindow(QWidget *window, const QString &text)
{
    // Each character is sent as a key click to the window handle, so it reaches whichever widget
    // holds the focus at that moment.
    for (const QChar character : text)
        QTest::keyClick(window->windowHandle(), character.toLatin1());
}

// Types into the arguments editor as the user would.
void typeArguments(ConfigurationWindowFixture &fixture, const QString &text)
{
    // Setting the text on the editor itself makes the model see the change just as it would see
    // typing.
    auto *field = fixture.find<MultilineEntryField>(QStringLiteral("configurationArgumentsField"));
    field->editor()->setPlainText(text);
}

} // namespace

// The configuration window driven through its widgets over the real editing model.
class TestConfigurationWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SymbolResolver::setResolver(&SymbolImages::icon); }
    void draftSavesAndBecomesActive();
    void savedButtons_data();
    void savedButtons();
    void runStoresFirstAndRunsWhatWasStored();
    void typingBeforeTheConfigurationIsShownLandsNowhere();
    void runDoesNothingWhenTheSaveFails_data();
    void runDoesNothingWhenTheSaveFails();
    void stopPassesTheOperation();
    void blockedWhileAnotherRuns();
    void pillPerSaveState_data();
    void pillPerSaveState();
    void nameEditing_data();
    void nameEditing();
    void aNameBeingTypedOutlastsTheWindowLosingTheKeyboard();
    void sidebarRows_data();
    void sidebarRows();
    void sidebarSelectionLoadsTheLastChoice();
    void longNamesElideAndNeverScrollSideways_data();
    void longNamesElideAndNeverScrollSideways();
    void deletion_data();
    void deletion();
    void deletedElsewhereWhileTyping();
    void deletedElsewhereWhileANameIsTyped_data();
    void deletedElsewhereWhileANameIsTyped();
    void unavailableDestination();
    void reopenKeepsStateAndClearsFocus();
    void geometrySurvivesANewWindow();
    void framesFitTheScreen_data();
    void framesFitTheScreen();
    void everyControlShowsTheKeyboardFocus();
};

// The draft starts without a project, so Save is shown but disabled and the caption asks for a
// project. Duplicate, Make Active and Run stay hidden until something is saved.
void TestConfigurationWindow::draftSavesAndBecomesActive()
{
    ConfigurationWindowFixture fixture;
    fixture.offerProject();
    fixture.open();
    QVERIFY(fixture.model()->isDraft());
    QPushButton *save = button(fixture, "configurationSaveButton");
    QVERIFY(save->isVisible());
    QVERIFY(!save->isEnabled());
    for (const char *hidden : {"configurationDuplicateButton",
                               "configurationMakeActiveButton",
                               "configurationRunButton"})
        QVERIFY2(!button(fixture, hidden)->isVisible(), hidden);
    QCOMPARE(fixture.find<ElidedText>(QStringLiteral("configurationStatusCaption"))->text(),
             QStringLiteral("Choose a project or workspace to continue."));

    // Choosing the offered project makes the draft savable. While the draft is the only row, the
    // sidebar shows no section header.
    button(fixture, "configurationChooseProject")->click();
    QVERIFY(fixture.settle(*fixture.model()));
    QVERIFY(save->isEnabled());
    QCOMPARE(fixture.find<ElidedText>(QStringLiteral("configurationProjectName"))->text(),
             QStringLiteral("App.xcodeproj"));
    QCOMPARE(fixture.sidebarRows(), QStringList{QStringLiteral("App — My Mac")});
    draw(fixture, QStringLiteral("draft"));

    // Return is the window's default action while nothing editable takes it.
    fixture.window()->setFocus();
    // With the window itself focused, Return triggers the default action, which saves the draft
    // and makes it active.
    QTest::keyClick(fixture.window(), Qt::Key_Return);
    QCOMPARE(fixture.store.snapshot().configurations.size(), 1);
    QVERIFY(fixture.store.activeConfiguration());
    QVERIFY(!fixture.model()->isDraft());
    QVERIFY(!save->isVisible());
    QVERIFY(button(fixture, "configurationRunButton")->isVisible());
    QCOMPARE(fixture.find<StatusPill>(QStringLiteral("configurationStatusPill"))->title(),
             QStringLiteral("Active in panel"));
    // Once a saved configuration exists, its section header appears above it and the sidebar
    // selects the saved row.
    QCOMPARE(fixture.sidebarRows(),
             (QStringList{QStringLiteral("[Configurations]"), QStringLiteral("App — My Mac")}));
    QCOMPARE(fixture.window()->sidebar()->selection(),
             ConfigurationSidebarItem::saved(*fixture.model()->selectedSavedConfigurationID()));
    draw(fixture, QStringLiteral("saved-active"));
}

void TestConfigurationWindow::savedButtons_data()
{
    QTest::addColumn<bool>("isActive");
    QTest::newRow("active") << true;
    QTest::newRow("not active") << false;
}

// Two configurations are stored, and opening selects the active one. When alpha is not the active
// one, it is selected explicitly so the buttons reflect a saved configuration that is not active.
void TestConfigurationWindow::savedButtons()
{
    QFETCH(bool, isActive);
    ConfigurationWindowFixture fixture;
    const RunnerConfiguration other = fixture.saved(configuration(QStringLiteral("Other")), true);
    const RunnerConfiguration alpha = fixture.saved(configuration(), isActive);
    fixture.open();
    QCOMPARE(fixture.model()->selectedSavedConfigurationID(),
             std::optional(isActive ? alpha.id : other.id));
    if (!isActive) {
        fixture.model()->selectSavedConfiguration(alpha.id);
        QVERIFY(fixture.settle(*fixture.model()));
    }
    QVERIFY(!button(fixture, "configurationSaveButton")->isVisible());
    QVERIFY(button(fixture, "configurationDuplicateButton")->isEnabled());
    QVERIFY(button(fixture, "configurationRunButton")->isEnabled());
    // Make Active is enabled only for a configuration that is not active yet; after it is clicked,
    // it is disabled.
    QCOMPARE(button(fixture, "configurationMakeActiveButton")->isEnabled(), !isActive);
    QCOMPARE(fixture.find<ElidedText>(QStringLiteral("configurationStatusCaption"))->text(),
             QStringLiteral("Changes save automatically to this configuration."));

    if (!isActive) {
        button(fixture, "configurationMakeActiveButton")->click();
        QCOMPARE(fixture.store.snapshot().activeConfigurationID, std::optional(alpha.id));
        QVERIFY(!button(fixture, "configurationMakeActiveButton")->isEnabled());
    }
    // Duplicate stores a third configuration and moves the selection to the copy.
    button(fixture, "configurationDuplicateButton")->click();
    QCOMPARE(fixture.store.snapshot().configurations.size(), 3);
    QVERIFY(fixture.model()->selectedSavedConfigurationID() != std::optional(alpha.id));
}

// Edits that have not been saved yet are written before Run acts. The run then uses what was
// stored: the arguments text split into lines, under alpha's id.
void TestConfigurationWindow::runStoresFirstAndRunsWhatWasStored()
{
    ConfigurationWindowFixture fixture;
    const RunnerConfiguration active = fixture.saved(configuration(QStringLiteral("Active")), true);
    const RunnerConfiguration alpha = fixture.saved(configuration());
    fixture.open();
    fixture.model()->selectSavedConfiguration(alpha.id);
    QVERIFY(fixture.settle(*fixture.model()));

    typeArguments(fixture, QStringLiteral("-verbose\n-trace"));
    QCOMPARE(fixture.model()->saveState(), ConfigurationSaveState::unsavedChanges);
    button(fixture, "configurationRunButton")->click();

    QVERIFY(fixture.runSettled());
    QCOMPARE(fixture.actions.interactiveRuns.size(), 1);
    const QStringList arguments{QStringLiteral("-verbose"), QStringLiteral("-trace")};
    QCOMPARE(fixture.actions.interactiveRuns.first().id, alpha.id);
    QCOMPARE(fixture.actions.interactiveRuns.first().additionalLaunchArguments, arguments);
    QCOMPARE(fixture.stored(alpha.id)->additionalLaunchArguments, arguments);
    // Running a configuration that is not active leaves the store's active configuration
    // unchanged.
    QCOMPARE(fixture.store.snapshot().activeConfigurationID, std::optional(active.id));
}

// Discovery is held, so the model stays loading. While loading, the form is disabled and typed
// keys are lost, but the header already shows the stored name.
void TestConfigurationWindow::typingBeforeTheConfigurationIsShownLandsNowhere()
{
    ConfigurationWindowFixture fixture;
    ScriptedEditorServices::hold(fixture.scripted->discovery);
    RunnerConfiguration stored = configuration();
    stored.additionalLaunchArguments = {QStringLiteral("-stored")};
    const RunnerConfiguration alpha = fixture.saved(stored, true);
    fixture.controller = fixture.makeController();
    fixture.controller->showWindow();
    QVERIFY(fixture.model()->isLoading());

    auto *field = fixture.find<MultilineEntryField>(QStringLiteral("configurationArgumentsField"));
    QVERIFY(!field->isEnabled());
    QTest::keyClicks(field->editor(), QStringLiteral("-typed"));
    QCOMPARE(field->text(), QString());
    // The header names the configuration that is coming, as it is stored.
    QCOMPARE(fixture.find<ElidedText>(QStringLiteral("configurationName"))->text(), alpha.name);
    QCOMPARE(fixture.model()->saveState(), ConfigurationSaveState::active);
    draw(fixture, QStringLiteral("first-load"));

    // Answering discovery with one toolchain completes the load. The form is then enabled and
    // shows the stored arguments, and the store is identical to what was saved, so nothing typed
    // during the load was written.
    fixture.scripted->discovery.calls.first()->answerNow({xcode()});
    QVERIFY(fixture.settle(*fixture.model()));
    QVERIFY(field->isEnabled());
    QCOMPARE(field->text(), QStringLiteral("-stored"));
    QCOMPARE(fixture.model()->selectedSavedConfigurationID(), std::optional(alpha.id));
    QCOMPARE(fixture.model()->saveState(), ConfigurationSaveState::active);
    QCOMPARE(fixture.store.snapshot().configurations.size(), 1);
    QCOMPARE(*fixture.stored(alpha.id), alpha);
}

void TestConfigurationWindow::runDoesNothingWhenTheSaveFails_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("writesFail");
    QTest::addColumn<QString>("message");

    QTest::newRow("environment line without \"=\"")
            << QStringLiteral("no equals sign") << false
            << QStringLiteral("Environment line 1 must use KEY=VALUE format.");
    // The store keeps what it could not write and the editor says so: running that would start
    // a configuration the banner calls unsaved.
    QTest::newRow("store cannot write")
            << QStringLiteral("A=1") << true << QStringLiteral("No space left on device");
}

void TestConfigurationWindow::runDoesNothingWhenTheSaveFails()
{
    QFETCH(QString, environment);
    QFETCH(bool, writesFail);
    QFETCH(QString, message);

    ConfigurationWindowFixture fixture;
    const RunnerConfiguration alpha = fixture.saved(configuration(), true);
    // The file's bytes are captured before any edit so the test can show that a refused run leaves
    // the file exactly as it was.
    const QByteArray onDisk = [&] {
        QFile file(fixture.store.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!onDisk.isEmpty());
    fixture.open();
    // Writes fail only after opening, so the first load still reads the file normally.
    fixture.writesFail = writesFail;
    auto *environmentField
            = fixture.find<MultilineEntryField>(QStringLiteral("configurationEnvironmentField"));
    environmentField->editor()->setPlainText(environment);
    QPushButton *run = button(fixture, "configurationRunButton");
    run->click();

    QVERIFY(fixture.runSettled());
    QVERIFY(fixture.actions.interactiveRuns.isEmpty());
    QVERIFY(fixture.model()->errorMessage());
    QVERIFY2(fixture.model()->errorMessage()->contains(message),
             qPrintable(*fixture.model()->errorMessage()));
    QWidget *banner = fixture.find<QWidget>(QStringLiteral("configurationErrorBanner"));
    QVERIFY(banner->isVisible());
    auto *label = fixture.find<QLabel>(QStringLiteral("configurationErrorMessage"));
    QCOMPARE(label->text(), *fixture.model()->errorMessage());
    // The message is shown as plain text, so characters in it are not read as markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QFile file(fixture.store.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), onDisk);
    if (!writesFail)
        draw(fixture, QStringLiteral("error-banner"));

    // Once the cause is gone, the same button stores and runs.
    fixture.writesFail = false;
    environmentField->editor()->setPlainText(QStringLiteral("A=1"));
    run->click();
    QVERIFY(fixture.runSettled());
    QCOMPARE(fixture.actions.interactiveRuns.size(), 1);
    QCOMPARE(
            fixture.actions.interactiveRuns.first().environmentOverrides.value(QStringLiteral("A")),
            QStringLiteral("1"));
    QCOMPARE(fixture.model()->errorMessage(), std::nullopt);
    // After the successful run the store has nothing left waiting to be written.
    QVERIFY(!fixture.store.hasPendingPersistence());
}

void TestConfigurationWindow::stopPassesTheOperation()
{
    ConfigurationWindowFixture fixture;
    const RunnerConfiguration alpha = fixture.saved(configuration(), true);
    fixture.open();
    // The run is started through the coordinator directly. Because the fixture's build holds, it
    // stays running until it is stopped.
    const auto operationID = fixture.coordinator.start(alpha);
    QVERIFY(operationID);

    QPushButton *run = button(fixture, "configurationRunButton");
    // The caption is updated asynchronously, so this waits for it. Run turns into an enabled Stop
    // while the build is underway.
    QTRY_COMPARE(fixture.find<ElidedText>(QStringLiteral("configurationStatusCaption"))->text(),
                 QStringLiteral("Building Alpha…"));
    QCOMPARE(run->text(), QStringLiteral("Stop"));
    QVERIFY(run->isEnabled());
    draw(fixture, QStringLiteral("running"));
    run->click();
    // Clicking Stop passes the operation's id to the application actions, which the fixture
    // forwards to the coordinator; nothing new is run.
    QCOMPARE(fixture.actions.stoppedOperations, QList<QUuid>{*operationID});
    QVERIFY(fixture.actions.interactiveRuns.isEmpty());

    // The button stays disabled as "Stopping…" until the coordinator is idle, and then it is back
    // to Run.
    QCOMPARE(run->text(), QStringLiteral("Stopping…"));
    QVERIFY(!run->isEnabled());

    QVERIFY(fixture.coordinator.waitUntilIdle());
    QCOMPARE(run->text(), QStringLiteral("Run"));
    QVERIFY(run->isEnabled());
}

// Beta is running while alpha is shown. Run is disabled, and its tooltip names the configuration
// being worked on, but Duplicate stays available.
void TestConfigurationWindow::blockedWhileAnotherRuns()
{
    ConfigurationWindowFixture fixture;
    const RunnerConfiguration beta = fixture.saved(configuration(QStringLiteral("Beta")));
    fixture.saved(configuration(), true);
    fixture.open();
    QVERIFY(fixture.coordinator.start(beta));

    QPushButton *run = button(fixture, "configurationRunButton");
    QCOMPARE(run->text(), QStringLiteral("Run"));
    QVERIFY(!run->isEnabled());
    QCOMPARE(run->toolTip(),
             QStringLiteral("Quillstem is already working on Beta. Stop it before running this "
                            "configuration."));
    QVERIFY(button(fixture, "configurationDuplicateButton")->isEnabled());
}

void TestConfigurationWindow::pillPerSaveState_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("title");

    QTest::newRow("draft") << QStringLiteral("draft") << true << QStringLiteral("Not saved yet");
    QTest::newRow("active") << QStringLiteral("active") << true
                            << QStringLiteral("Active in panel");
    QTest::newRow("saved, not active") << QStringLiteral("saved") << false << QString();
    QTest::newRow("unsaved changes")
            << QStringLiteral("edited") << true << QStringLiteral("Unsaved changes");
}

void TestConfigurationWindow::pillPerSaveState()
{
    QFETCH(QString, situation);
    QFETCH(bool, shown);
    QFETCH(QString, title);

    ConfigurationWindowFixture fixture;
    // For every row except the draft, two configurations are stored. Only the "saved" row makes
    // Other active instead of alpha.
    if (situation != QLatin1String("draft")) {
        fixture.saved(configuration(QStringLiteral("Other")), situation == QLatin1String("saved"));
        fixture.saved(configuration(), situation != QLatin1String("saved"));
    }
    fixture.open();
    // Selects the first stored configuration. The row expects no pill, which is shown only for a
    // saved configuration that is neither active nor edited.
    if (situation == QLatin1String("saved"))
        fixture.model()->selectSavedConfiguration(fixture.store.snapshot().configurations[0].id);
    if (situation == QLatin1String("edited"))
        typeArguments(fixture, QStringLiteral("-edited"));
    auto *pill = fixture.find<StatusPill>(QStringLiteral("configurationStatusPill"));
    QCOMPARE(pill->isVisible(), shown);
    if (shown)
        QCOMPARE(pill->title(), title);
}

void TestConfigurationWindow::nameEditing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("storedName");

    QTest::newRow("Return commits")
            << QStringLiteral("Renamed") << QStringLiteral("return") << QStringLiteral("Renamed");
    QTest::newRow("Return unchanged renames nothing")
            << QStringLiteral("Alpha") << QStringLiteral("return") << QStringLiteral("Alpha");
    QTest::newRow("surrounding blanks reach the model, which trims")
            << QStringLiteral("  Spaced  ") << QStringLiteral("return") << QStringLiteral("Spaced");
    QTest::newRow("Escape cancels")
            << QStringLiteral("Renamed") << QStringLiteral("escape") << QStringLiteral("Alpha");
    QTest::newRow("leaving the field commits")
            << QStringLiteral("Renamed") << QStringLiteral("focus") << QStringLiteral("Alpha 2");
    QTest::newRow("switching configuration discards")
            << QStringLiteral("Renamed") << QStringLiteral("switch") << QStringLiteral("Alpha");
    QTest::newRow("closing the window commits")
            << QStringLiteral("Renamed") << QStringLiteral("close") << QStringLiteral("Renamed");
}

void TestConfigurationWindow::nameEditing()
{
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, storedName);
    // For the "focus" row the expected name is replaced by what was typed, so the value in its
    // data row is never compared.
    if (ending == QLatin1String("focus"))
        storedName = typed;

    ConfigurationWindowFixture fixture;
    const RunnerConfiguration alpha = fixture.saved(configuration(), true);
    const RunnerConfiguration beta = fixture.saved(configuration(QStringLiteral("Beta")));
    fixture.open();
    // The window is made active so the name editor can take the keyboard focus that the rename
    // button gives it.
    QApplication::setActiveWindow(fixture.window());
    auto *header = fixture.window()->detail()->header();
    fixture.find<QToolButton>(QStringLiteral("configurationRename"))->click();
    QLineEdit *editor = header->nameEditor();
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("Alpha"));
    QTRY_VERIFY(editor->hasFocus());
    editor->setText(typed);

    if (ending == QLatin1String("return"))
        QTest::keyClick(editor, Qt::Key_Return);
    else if (ending == QLatin1String("escape"))
        QTest::keyClick(editor, Qt::Key_Escape);
    else if (ending == QLatin1String("focus"))
        fixture.find<MultilineEntryField>(QStringLiteral("configurationArgumentsField"))
                ->editor()
                ->setFocus();
    else if (ending == QLatin1String("close"))
        fixture.window()->close();
    else
        fixture.model()->selectSavedConfiguration(beta.id);

    // Every ending closes the editing session and hides the editor. Only Return with a changed
    // name, leaving the field, and closing the window store the typed name.
    QTRY_VERIFY(!header->session().isEditing());
    QVERIFY(!editor->isVisible());
    QCOMPARE(fixture.stored(alpha.id)->name, storedName);
    // Switching to Beta must not carry the typed name over to it.
    QCOMPARE(fixture.stored(beta.id)->name, QStringLiteral("Beta"));
    // Nothing the ending set off renames anything afterwards.
    editor->clearFocus();
    QApplication::processEvents();
    QCOMPARE(fixture.stored(alpha.id)->name, storedName);
}

// The window losing the keyboard, to another program or to a question of ours over it, is no
// ending: once the window has the keyboard back, the keys go on into the name.
void TestConfigurationWindow::aNameBeingTypedOutlastsTheWindowLosingTheKeyboard()
{
    ConfigurationWindowFixture fixture;
    const RunnerConfiguration alpha = fixture.saved(configuration(), true);
    fixture.open();
    QApplication::setActiveWindow(fixture.window());
    auto *header = fixture.window()->detail()->header();
    fixture.find<QToolButton>(QStringLiteral("configurationRename"))->click();
    QLineEdit *editor = header->nameEditor();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("Ren"));

    // Another top-level window takes the activation, which removes the editor's focus without
    // ending the session, so nothing is stored yet.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QTRY_VERIFY(!editor->hasFocus());
    QApplication::processEvents();
    QVERIFY(header->session().isEditing());
    QVERIFY(editor->isVisible());
    QCOMPARE(fixture.stored(alpha.id)->name, QStringLiteral("Alpha"));

    QApplication::setActiveWindow(fixture.window());
    QTRY_VERIFY(editor->hasFocus());
    // Once the window is active again, typing continues after "Ren", and Return stores "Renamed".
    QTest::keyClicks(editor, QStringLiteral("amed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!header->session().isEditing());
    QCOMPARE(fixture.stored(alpha.id)->name, QStringLiteral("Renamed"));
}

void TestConfigurationWindow::sidebarRows_data()
{
    QTest::addColumn<int>("savedCount");
    QTest::addColumn<bool>("editsDraft");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("draft alone, no header") << 0 << true << QStringList{"New Configuration"};
    QTest::newRow("one saved") << 1 << false << QStringList{"[Configurations]", "C1"};
    QTest::newRow("draft above several, both with headers")
            << 3 << true
            << QStringList{"[Draft]", "New Configuration", "[Configurations]", "C1", "C2", "C10"};
}

void TestConfigurationWindow::sidebarRows()
{
    QFETCH(int, savedCount);
    QFETCH(bool, editsDraft);
    QFETCH(QStringList, rows);

    ConfigurationWindowFixture fixture;
    // Configurations are stored in the order C10, C1, C2, and C1 is made active. With savedCount 1
    // only C1 passes the condition, and with 3 all of them do. The expected rows C1, C2, C10
    // therefore show the sidebar ordering names by number rather than by when they were stored.
    for (const int number : {10, 1, 2}) {
        if (number <= savedCount || (savedCount == 3))
            fixture.saved(configuration(QStringLiteral("C%1").arg(number)), number == 1);
    }
    fixture.open();
    if (editsDraft)
        fixture.find<QToolButton>(QStringLiteral("configurationNewButton"))->click();
    QCOMPARE(fixture.sidebarRows(), rows);
    // Delete is disabled while the draft is the selected row.
    QCOMPARE(fixture.find<QToolButton>(QStringLiteral("configurationDeleteButton"))->isEnabled(),
             !editsDraft);
    QListWidget *list = fixture.window()->sidebar()->list();
    int actives = 0;
    for (int index = 0; index < list->count(); ++index) {
        QWidget *row = list->itemWidget(list->item(index));
        if (row && row->findChild<QWidget *>(QStringLiteral("configurationRowCheckmark")))
            ++actives;
    }
    // Only the active configuration's row has a checkmark, so there is exactly one whenever any
    // configuration is saved.
    QCOMPARE(actives, savedCount > 0 ? 1 : 0);
    // Asking to delete the selection marks a configuration as pending only when a saved row is
    // selected; for the draft, nothing is marked.
    fixture.window()->sidebar()->requestDeletionOfSelected();
    QCOMPARE(fixture.window()->sidebar()->configurationPendingDeletion().has_value(), !editsDraft);
}

void TestConfigurationWindow::longNamesElideAndNeverScrollSideways_data()
{
    QTest::addColumn<int>("sidebarWidth");
    QTest::newRow("ideal width") << int(ConfigurationView::sidebarIdealWidth);
    QTest::newRow("narrowest") << int(ConfigurationView::sidebarMinimumWidth);
}

void TestConfigurationWindow::longNamesElideAndNeverScrollSideways()
{
    QFETCH(int, sidebarWidth);
    const QString longName
            = QStringLiteral("SampleApp — iPhone 16 Pro Max (Debug, Release Candidate)");
    ConfigurationWindowFixture fixture;
    fixture.saved(configuration(longName), true);
    fixture.saved(
            configuration(QStringLiteral("SampleApp — iPad Pro 13-inch (M4) on iPadOS 18.4")));
    fixture.saved(configuration(QStringLiteral("C1")));
    fixture.open();
    auto *splitter = fixture.find<QSplitter>(QStringLiteral("configurationSplitView"));
    // The sidebar gets the chosen width and the detail view gets the rest of the gallery width.
    splitter->setSizes({sidebarWidth, galleryWidth - sidebarWidth});
    if (sidebarWidth == ConfigurationView::sidebarIdealWidth)
        draw(fixture, QStringLiteral("sidebar-long-names"));

    QListWidget *list = fixture.window()->sidebar()->list();
    // The list's viewport must span the whole list, and the horizontal scroll bar must have no
    // range, so long names cannot push the rows sideways.
    QTRY_COMPARE(list->viewport()->width(), list->width());
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    ElidedText *activeName = nullptr;
    for (ElidedText *name :
         list->findChildren<ElidedText *>(QStringLiteral("configurationRowName"))) {
        if (name->text() == longName)
            activeName = name;
        // Every row ends inside the list, at its right edge.
        const QWidget *row = name->parentWidget();
        QTRY_COMPARE(row->geometry().right(), list->viewport()->rect().right());
    }
    QVERIFY(activeName);
    // Elision follows the layout, so the test waits for it. The long name then keeps its start and
    // ends with an ellipsis.
    QTRY_VERIFY(activeName->isElided());
    QVERIFY2(activeName->shownText().endsWith(u'…'), qPrintable(activeName->shownText()));
    QVERIFY(activeName->shownText().startsWith(QStringLiteral("SampleApp")));
    const QWidget *check = list->findChild<QWidget *>(QStringLiteral("configurationRowCheckmark"));
    QVERIFY(check && check->isVisible());
    // The checkmark's rectangle, mapped into the viewport, must lie fully inside it and not be
    // covered, so eliding the name leaves room for it.
    const QRect shown(check->mapTo(list->viewport(), QPoint(0, 0)), check->size());
    QVERIFY2(list->viewport()->rect().contains(shown),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())));
    QVERIFY(!check->visibleRegion().isEmpty());
}

void TestConfigurationWindow::sidebarSelectionLoadsTheLastChoice()
{
    ConfigurationWindowFixture fixture;
    const RunnerConfiguration alpha = fixture.saved(configuration(), true);
    const RunnerConfiguration beta = fixture.saved(configuration(QStringLiteral("Beta")));
    const RunnerConfiguration gamma = fixture.saved(configuration(QStringLiteral("Gamma")));
    fixture.open();
    QListWidget *list = fixture.window()->sidebar()->list();
    // Two selections before the event loop runs: only the last is loaded.
    list->setCurrentRow(2);
    list->setCurrentRow(3);
    // Row 0 is the section header, so rows 2 and 3 are the later configurations. Until events run,
    // the model still shows alpha, and it then loads only Gamma.
    QCOMPARE(fixture.model()->selectedSavedConfigurationID(), std::optional(alpha.id));
    QTRY_COMPARE(fixture.model()->selectedSavedConfigurationID(), std::optional(gamma.id));
    QVERIFY(fixture.settle(*fixture.model()));
    QCOMPARE(fixture.window()->sidebar()->selection(), ConfigurationSidebarItem::saved(gamma.id));
    // Beta is stored only so that there is a row between the two selections.
    Q_UNUSED(beta);

    // The model moving on takes the list along.
    fixture.find<QToolButton>(QStringLiteral("configurationNewButton"))->click();
    // Moving the model to a new draft moves the sidebar's selection to the draft row as well.
    QCOMPARE(fixture.window()->sidebar()->selection(), ConfigurationSidebarItem::draft());
}

void TestConfigurationWindow::deletion_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TestConfigurationWindow::deletion()
{
    QFETCH(bool, confirm);
    ConfigurationWindowFixture fixture;
    const RunnerConfiguration alpha = fixture.saved(configuration(), true);
    const RunnerConfiguration beta = fixture.saved(configuration(QStringLiteral("Beta")));
    fixture.open();
    fixture.find<QToolButton>(QStringLiteral("configurationDeleteButton"))->click();
    auto *dialog = fixture.find<QMessageBox>(QStringLiteral("configurationDeleteConfirmation"));
    QVERIFY(dialog);
    // The confirmation names the configuration in curly quotes and is shown as plain text, so the
    // name cannot be read as markup.
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->text(), QStringLiteral("Delete “Alpha”?"));
    QCOMPARE(dialog->informativeText(),
             QStringLiteral("This removes the saved configuration from Quillstem. Your project "
                            "is not affected."));
    QCOMPARE(dialog->textFormat(), Qt::PlainText);
    dialog->findChild<QPushButton *>(confirm ? QStringLiteral("configurationDeleteConfirm")
                                             : QStringLiteral("configurationDeleteCancel"))
            ->click();

    // Confirming or cancelling clears the pending deletion either way. Only confirming removes
    // alpha, and the selection then moves to Beta.
    QVERIFY(!fixture.window()->sidebar()->configurationPendingDeletion());
    QCOMPARE(fixture.stored(alpha.id) == nullptr, confirm);
    QVERIFY(fixture.stored(beta.id));
    if (confirm) {
        QCOMPARE(fixture.model()->selectedSavedConfigurationID(), std::optional(beta.id));
        QCOMPARE(fixture.window()->sidebar()->selection(),
                 ConfigurationSidebarItem::saved(beta.id));
    }
}

// An agent deletes the configuration the user is typing into: the window says so, claims no
// automatic save, keeps what was typed, and its save stores it again.
void TestConfigurationWindow::deletedElsewhereWhileTyping()
{
    ConfigurationWindowFixture fixture;
    fixture.saved(configuration(QStringLiteral("Sample Copy")), true);
    fixture.open();
    typeArguments(fixture, QStringLiteral("-v"));

    // The configuration is removed from the store from outside, while the window still holds the
    // edited arguments.
    QVERIFY(deleteElsewhere(&fixture.store, QStringLiteral("Sample Copy")));
    typeArguments(fixture, QStringLiteral("-v\n--trace"));
    QApplication::processEvents();

    QCOMPARE(fixture.find<QLabel>(QStringLiteral("configurationErrorMessage"))->text(),
             QStringLiteral("This configuration was deleted elsewhere. Save to add it again."));
    QVERIFY(fixture.find<QWidget>(QStringLiteral("configurationErrorBanner"))->isVisible());
    QCOMPARE(fixture.find<StatusPill>(QStringLiteral("configurationStatusPill"))->title(),
             QStringLiteral("Not saved yet"));
    QCOMPARE(fixture.find<ElidedText>(QStringLiteral("configurationStatusCaption"))->text(),
             QStringLiteral("Not saved yet. Save to add this configuration."));
    // The window turns the edit into a draft: Save replaces Run, the pill says the work is not
    // saved, and the sidebar selects the draft row.
    QCOMPARE(fixture.window()->sidebar()->selection(),
             std::optional(ConfigurationSidebarItem::draft()));
    QVERIFY(button(fixture, "configurationSaveButton")->isVisible());
    QVERIFY(!button(fixture, "configurationRunButton")->isVisible());
    draw(fixture, QStringLiteral("deleted-elsewhere"));

    // Saving adds the configuration again under its old name with everything typed, including the
    // line added after the deletion, and the banner goes away.
    button(fixture, "configurationSaveButton")->click();
    QCOMPARE(fixture.store.snapshot().configurations.size(), 1);
    const RunnerConfiguration stored = fixture.store.snapshot().configurations.first();
    QCOMPARE(stored.name, QStringLiteral("Sample Copy"));
    QCOMPARE(stored.additionalLaunchArguments,
             QStringList({QStringLiteral("-v"), QStringLiteral("--trace")}));
    QVERIFY(!fixture.find<QWidget>(QStringLiteral("configurationErrorBanner"))->isVisible());
}

void TestConfigurationWindow::deletedElsewhereWhileANameIsTyped_data()
{
    // What the user does between typing on into the name that was ended and pressing Return.
    QTest::addColumn<QString>("act");
    QTest::addColumn<bool>("returnSaves");

    QTest::newRow("types on, then Return: nothing is saved") << QString() << false;
    QTest::newRow("a Tab and a Space, then Return: no control moved to or pressed")
            << QStringLiteral("tab and space") << false;
    QTest::newRow("arguments set to what they are: still nothing")
            << QStringLiteral("same arguments") << false;
    QTest::newRow("a click in the window gives Return back") << QStringLiteral("click") << true;
    QTest::newRow("an edit of the draft gives Return back") << QStringLiteral("edit") << true;
}

// An agent deletes the configuration whose name the user is typing: the edit ends, and the
// rest of the name and the Return typed for it store nothing until the user acts in the window.
void TestConfigurationWindow::deletedElsewhereWhileANameIsTyped()
{
    QFETCH(QString, act);
    QFETCH(bool, returnSaves);

    ConfigurationWindowFixture fixture;
    const RunnerConfiguration other = fixture.saved(configuration(QStringLiteral("Other")));
    const RunnerConfiguration alpha = fixture.saved(configuration(), true);
    fixture.open();
    QApplication::setActiveWindow(fixture.window());
    // Keys are sent to the window handle, so the window must be active before the rename begins.
    QVERIFY(QuillstemTest::waitUntil([&] { return fixture.window()->isActiveWindow(); }));
    ConfigurationDetailHeader *header = fixture.window()->detail()->header();
    fixture.find<QToolButton>(QStringLiteral("configurationRename"))->click();
    QVERIFY(QuillstemTest::waitUntil([&] { return header->nameEditor()->hasFocus(); }));
    // End moves the cursor past "Alpha", so the typed text is appended and the editor shows "Alpha
    // Ren".
    QTest::keyClick(fixture.window()->windowHandle(), Qt::Key_End);
    typeIntoTheWindow(fixture.window(), QStringLiteral(" Ren"));
    QCOMPARE(header->nameEditor()->text(), QStringLiteral("Alpha Ren"));

    // The deletion ends the rename at once and leaves a savable draft, so the rest of the name
    // typed next does not go into an open name editor.
    QVERIFY(deleteElsewhere(&fixture.store, alpha.name));
    QVERIFY(!header->session().isEditing());
    QVERIFY(fixture.model()->isDraft());
    QVERIFY(fixture.model()->canSave());
    const std::optional<QUuid> activeAfterDelete = fixture.store.snapshot().activeConfigurationID;
    QVERIFY(activeAfterDelete != std::optional(alpha.id));
    typeIntoTheWindow(fixture.window(), QStringLiteral("amed for the release"));

    auto *arguments
            = fixture.find<MultilineEntryField>(QStringLiteral("configurationArgumentsField"));
    QWidget *focusedBefore = QApplication::focusWidget();
    if (act == QLatin1String("tab and space")) {
        QTest::keyClick(fixture.window()->windowHandle(), Qt::Key_Tab);
        QTest::keyClick(fixture.window()->windowHandle(), Qt::Key_Space);
        // The focus has not moved, so Tab and Space neither moved to a control nor pressed one.
        QCOMPARE(QApplication::focusWidget(), focusedBefore);
    } else if (act == QLatin1String("same arguments")) {
        // Setting the arguments to their current text is not an edit, so it does not give Return
        // back.
        typeArguments(fixture, arguments->text());
    } else if (act == QLatin1String("click")) {
        auto *caption = fixture.find<QWidget>(QStringLiteral("configurationStatusCaption"));
        // A click on the status caption counts as the user acting in the window.
        QTest::mouseClick(fixture.window()->windowHandle(),
                          Qt::LeftButton,
                          {},
                          caption->mapTo(fixture.window(), caption->rect().center()));
    } else if (act == QLatin1String("edit")) {
        typeArguments(fixture, QStringLiteral("-v"));
    }
    QTest::keyClick(fixture.window()->windowHandle(), Qt::Key_Return);
    // Pending writes finish before the file is read, so what is on disk matches the store.
    fixture.store.waitForWrites();
    QFile file(fixture.store.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Whatever case the file writes its ids in.
    const bool alphaOnDisk = file.readAll().toLower().contains(
            alpha.id.toString(QUuid::WithoutBraces).toLower().toLatin1());

    // When Return saves, the draft is stored again under alpha's id and alpha's name, so the text
    // typed after the deletion never reached the name, and it becomes the active configuration.
    if (returnSaves) {
        QVERIFY(fixture.stored(alpha.id));
        QCOMPARE(fixture.stored(alpha.id)->name, alpha.name);
        QCOMPARE(fixture.store.snapshot().activeConfigurationID, std::optional(alpha.id));
        QVERIFY(!fixture.model()->isDraft());
        QVERIFY(alphaOnDisk);
        return;
    }
    QVERIFY(!fixture.stored(alpha.id));
    // Otherwise no configuration with alpha's name, or with that name plus text typed later, was
    // stored. Only Other remains, and the active configuration is the one the deletion left.
    for (const RunnerConfiguration &each : fixture.store.snapshot().configurations)
        QVERIFY2(!each.name.startsWith(alpha.name), qPrintable(each.name));
    QCOMPARE(fixture.store.snapshot().configurations.size(), 1);
    QVERIFY(fixture.stored(other.id));
    QCOMPARE(fixture.store.snapshot().activeConfigurationID, activeAfterDelete);
    QVERIFY(!alphaOnDisk);
    // The draft stays as it was, to be saved by the user's own click.
    QVERIFY(fixture.model()->isDraft());
    QCOMPARE(fixture.model()->name(), alpha.name);
    QVERIFY(button(fixture, "configurationSaveButton")->isVisible());
}

// The stored device is missing from the scripted listing, so it is kept in the menu marked as
// unavailable. Saving and running stay blocked until a replacement is chosen.
void TestConfigurationWindow::unavailableDestination()
{
    ConfigurationWindowFixture fixture;
    fixture.saved(configuration(QStringLiteral("Old Pad"), device(QStringLiteral("Old Pad"))),
                  true);
    fixture.open();
    auto *destinations = fixture.find<QComboBox>(QStringLiteral("configurationDestinationMenu"));
    QCOMPARE(destinations->currentText(), QStringLiteral("Old Pad — Unavailable"));
    QVERIFY(!fixture.model()->canSave());
    QCOMPARE(fixture.find<ElidedText>(QStringLiteral("configurationStatusCaption"))->text(),
             QStringLiteral("Choose a replacement for the unavailable destination."));
    QVERIFY(!button(fixture, "configurationRunButton")->isEnabled());
    draw(fixture, QStringLiteral("unavailable-destination"));
}

void TestConfigurationWindow::reopenKeepsStateAndClearsFocus()
{
    ConfigurationWindowFixture fixture;
    fixture.open();
    QApplication::setActiveWindow(fixture.window());
    ConfigurationEditorModel *model = fixture.model();
    typeArguments(fixture, QStringLiteral("-kept"));
    QPlainTextEdit *arguments
            = fixture.find<MultilineEntryField>(QStringLiteral("configurationArgumentsField"))
                      ->editor();
    arguments->setFocus();
    QTRY_VERIFY(arguments->hasFocus());

    // Shown again while visible: the focus stays.
    fixture.controller->showWindow();
    QApplication::processEvents();
    QVERIFY(arguments->hasFocus());

    fixture.window()->close();
    QVERIFY(!fixture.window()->isVisible());
    // Focus is given to the editor while the window is hidden. Showing the window after a close
    // clears it, but the same model and the typed arguments are kept.
    arguments->setFocus();
    fixture.controller->showWindow();
    QVERIFY(fixture.window()->isVisible());
    QCOMPARE(fixture.model(), model);
    QCOMPARE(model->additionalArgumentsText(), QStringLiteral("-kept"));
    QTRY_VERIFY(!arguments->hasFocus());
    // Discovery was asked only once, so reopening the window did not reload the model.
    QCOMPARE(fixture.scripted->discovery.calls.size(), 1);
}

void TestConfigurationWindow::geometrySurvivesANewWindow()
{
    ConfigurationWindowFixture fixture;
    fixture.open();
    const QRect area = fixture.window()->screen()->availableGeometry();
    // The window is placed near the top-left of the available area at a size just above its
    // minimum.
    const QRect left(
            area.topLeft() + QPoint(4, 36),
            QSize(ConfigurationView::minimumWidth + 6, ConfigurationView::minimumHeight + 20));
    fixture.window()->setGeometry(left);
    fixture.window()->close();
    // Closing the window saves its geometry in the defaults under the controller's autosave name.
    QVERIFY(fixture.defaults.contains(ConfigurationWindowController::autosaveName()));

    std::unique_ptr<ConfigurationWindowController> reopened = fixture.makeController();
    reopened->showWindow();
    // A new controller reads that geometry back exactly. A resize below the minimum is then held
    // at the minimum size.
    QCOMPARE(reopened->window()->geometry(), left);
    reopened->window()->resize(100, 100);
    QVERIFY(reopened->window()->width() >= ConfigurationView::minimumWidth);
    QVERIFY(reopened->window()->height() >= ConfigurationView::minimumHeight);
}

void TestConfigurationWindow::framesFitTheScreen_data()
{
    // Where the window was left, relative to the screen's available area; none at all means a
    // first launch.
    QTest::addColumn<std::optional<QRect>>("left");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("first launch: made as large as fits, centred") << std::optional<QRect>();
    // A remembered window larger than the screen is shrunk to fit inside the available area.
    QTest::newRow("left larger, on a larger screen: fitted whole")
            << std::optional(QRect(area.topLeft() + QPoint(40, 30), area.size() + QSize(210, 130)));
    // A window left partly past the bottom-right corner is moved back inside the area, and its
    // size is kept.
    QTest::newRow("left past the bottom right: moved in, its size kept") << std::optional(
            QRect(area.bottomRight() - QPoint(100, 80),
                  QSize(ConfigurationView::minimumWidth, ConfigurationView::minimumHeight)));
}

void TestConfigurationWindow::framesFitTheScreen()
{
    QFETCH(std::optional<QRect>, left);
    ConfigurationWindowFixture fixture;
    std::optional<QRect> remembered;
    if (left) {
        fixture.open();
        fixture.window()->setGeometry(*left);
        // The frame geometry, including window decorations, is what placement works with, so that
        // is what is remembered and compared.
        remembered = fixture.window()->frameGeometry();
        fixture.window()->close();
    }
    fixture.open();
    ConfigurationView *window = fixture.window();
    const QRect area = window->screen()->availableGeometry();
    // The decoration size is added to the content size so that a first-launch frame can be centred
    // in the available area.
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize made(ConfigurationWindowController::contentWidth,
                     ConfigurationWindowController::contentHeight);
    QCOMPARE(window->frameGeometry(),
             remembered ? WindowPlacement::fittedInside(*remembered, area)
                        : WindowPlacement::centredIn(made + frame, area));
    // The Run and Save bar, the last thing in the window, is in reach.
    const QRect bar(fixture.statusBar()->mapToGlobal(QPoint(0, 0)), fixture.statusBar()->size());
    // The status bar, which is the lowest part of the window, must lie inside the available area.
    QVERIFY(area.contains(bar));
}

void TestConfigurationWindow::everyControlShowsTheKeyboardFocus()
{
    ConfigurationWindowFixture fixture;
    fixture.saved(configuration(), true);
    fixture.open();
    // Both sections open, so that their controls are in the chain too.
    for (DisclosureHeader *header : fixture.window()->findChildren<DisclosureHeader *>())
        header->click();
    QApplication::processEvents();
    // Collects the controls whose keyboard focus would not be visible; an empty list means every
    // control in the focus chain shows it.
    const QStringList unseen = QuillstemTest::focusLookFaults(fixture.window());
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
}

QS_REGISTER_TEST(TestConfigurationWindow);
#include "tst_ConfigurationWindow.moc"

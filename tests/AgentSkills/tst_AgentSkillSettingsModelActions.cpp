/*
 * Exercises the install, update, remove and add actions of AgentSkillSettingsModel, with each test
 * given a fresh ModelFixture. Install and uninstall actions are injected as lambdas that record,
 * fail, stall or do nothing. A typical test tracks a location by writing a managed skill copy and
 * refreshing, then awaits the coroutine action with QS_AWAIT. It then checks the item's state and
 * message, the saved list and the files on disk. The last two tests drive the folder chooser
 * dialog itself and check that the model asks only the chooser it was handed.
 */
#include "ModelFixture.h"
#include "Views/Settings/AgentSkillFolderChooser.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using State = AgentSkillInstallationState;
using SkillFolders::makeManagedSkill;
using SkillFolders::readFile;
using SkillFolders::writeFile;

namespace {

// Stands in for an install or uninstall action that ends at once with the given error, so the
// model's failure handling runs without touching any files.
QCoro::Task<AgentSkillSettingsModel::InstallResult> failingAction(AgentSkillInstallerError error)
{
    co_return std::unexpected(error);
}

// Ends with a default InstallResult and does nothing on disk. It serves both as an uninstall that
// removes nothing and as an installer that reports success without ever producing a copy.
QCoro::Task<AgentSkillSettingsModel::InstallResult> idleAction()
{
    co_return AgentSkillSettingsModel::InstallResult();
}

} // namespace

class TestAgentSkillSettingsModelActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void updateReplacesAnOutdatedCopy();
    void removeDeletesTheManagedFolder();
    void removeOnlyUntracksWhatIsNotManaged_data();
    void removeOnlyUntracksWhatIsNotManaged();
    void removeKeepsTrackingWhenTheListCannotBeSaved();
    void removeKeepsTrackingWhenTheFolderCannotBeRemoved();
    void userFilesAreDeletedOnlyAfterConfirmation();
    void installFailuresShowOnTheItem();
    void oneItemWorkingBlocksEveryAction();
    void publishesOnlyChanges();
    void folderChooser();
    void otherFolderComesFromTheHandedInChooser();

private:
    // Tracks the Claude location holding a copy of the given version.
    QUuid trackClaudeCopy(AgentSkillSettingsModel &model, const QByteArray &version);

    // Rebuilt in init() before every test, so each test starts with its own temporary home, list
    // file and bundled skill, and nothing carries over from the test before.
    std::unique_ptr<ModelFixture> m_world;
};

void TestAgentSkillSettingsModelActions::init()
{
    m_world = std::make_unique<ModelFixture>();
    // A fixture that failed to set up its folders ends the test here, before any model is built on
    // it.
    QVERIFY(m_world->isReady());
}

// Writes the managed copy into the fixture's folder, then relies on refresh() to discover and
// track it. A failed write or an empty list gives a null id, which callers check before going on.
// The first entry is taken because a fresh fixture tracks nothing else.
QUuid TestAgentSkillSettingsModelActions::trackClaudeCopy(AgentSkillSettingsModel &model,
                                                          const QByteArray &version)
{
    if (!makeManagedSkill(m_world->claudeFolder(), version))
        return {};
    model.refresh();
    return model.installations().isEmpty() ? QUuid() : model.installations().constFirst().id();
}

void TestAgentSkillSettingsModelActions::updateReplacesAnOutdatedCopy()
{
    // The lambda is copied into the model, so the list sits behind a shared pointer and the test
    // can still read every replacement mode the install action was called with.
    auto modes = std::make_shared<QList<AgentSkillReplacementMode>>();
    const auto model = m_world->makeModel(
            [modes](QUrl source, QUrl destination, AgentSkillReplacementMode mode) {
                return recordingInstall(modes, source, destination, mode);
            });
    const QUuid id = trackClaudeCopy(*model, "1");
    QVERIFY(!id.isNull());
    // A copy written as version "1" reads as updateAvailable. After the update, SKILL.md holds the
    // bundled text "# Skill 2\n", which is checked below.
    QCOMPARE(model->item(id)->state, State::updateAvailable());

    QS_AWAIT(result, model->install(id, false));
    QCOMPARE(result, AgentSkillChangeResult::finished());
    // Exactly one install ran, and over an existing managed copy it was allowed to replace only
    // managed content.
    QCOMPARE(*modes, QList<AgentSkillReplacementMode>{AgentSkillReplacementMode::managedOnly});
    QCOMPARE(model->item(id)->state, State::installed());
    QCOMPARE(readFile(m_world->claudeFolder() + QStringLiteral("/SKILL.md")),
             QByteArray("# Skill 2\n"));

    // A missing folder is restored without any replacement allowed.
    QVERIFY(QDir(m_world->claudeFolder()).removeRecursively());
    // With the folder gone, the same id stays tracked and refresh() reports it as notInstalled
    // rather than dropping it.
    model->refresh();
    QCOMPARE(model->item(id)->state, State::notInstalled());
    QS_AWAIT(restored, model->install(id, false));
    // The restoring install is the last one recorded, and it was called with mode none.
    QCOMPARE(modes->constLast(), AgentSkillReplacementMode::none);
    QCOMPARE(model->item(id)->state, State::installed());
}

void TestAgentSkillSettingsModelActions::removeDeletesTheManagedFolder()
{
    const auto model = m_world->makeModel();
    const QUuid id = trackClaudeCopy(*model, "2");
    // Without confirmation, removal still finishes here because the managed copy holds no user
    // files.
    QS_AWAIT(result, model->removeInstallation(id));
    QCOMPARE(result, AgentSkillChangeResult::finished());
    QVERIFY(model->installations().isEmpty());
    QVERIFY(!AgentSkillInstaller::itemExists(m_world->claudeFolder()));
    // Only the skill folder is deleted; its parent skills folder under the home is left in place.
    QVERIFY(QFileInfo(m_world->home() + QStringLiteral("/.claude/skills")).isDir());
    QVERIFY(m_world->savedList().isEmpty());
    // The list is saved as empty rather than having its file deleted.
    QVERIFY(QFileInfo::exists(m_world->listFile()));
}

void TestAgentSkillSettingsModelActions::removeOnlyUntracksWhatIsNotManaged_data()
{
    // Row false: the installed folder is simply gone. Row true: a SKILL.md that is not a managed
    // copy has taken its place.
    QTest::addColumn<bool>("foreign");
    QTest::newRow("folder deleted outside Quillstem") << false;
    QTest::newRow("someone else's folder") << true;
}

void TestAgentSkillSettingsModelActions::removeOnlyUntracksWhatIsNotManaged()
{
    QFETCH(bool, foreign);
    const QString parent = m_world->path(QStringLiteral("custom"));
    const QString folder = parent + QStringLiteral("/quillstem-cli");
    // Counts calls to the uninstall action. The test expects none, since neither row leaves a
    // managed copy to remove.
    auto removals = std::make_shared<int>(0);
    const auto model = m_world->makeModel(AgentSkillSettingsModel::defaultInstallAction(),
                                          [removals](QUrl, bool) {
                                              ++*removals;
                                              return idleAction();
                                          });
    QS_AWAIT(added,
             model->addInstallation(AgentSkillInstallationTarget::other,
                                    QUrl::fromLocalFile(parent)));
    QCOMPARE(added.kind, AgentSkillAddResult::Kind::installed);
    // Deleting the freshly installed folder leaves the tracked location without a managed copy,
    // which sets up both rows.
    QVERIFY(QDir(folder).removeRecursively());
    if (foreign)
        QVERIFY(writeFile(folder + QStringLiteral("/SKILL.md"), "someone else's"));

    QS_AWAIT(result, model->removeInstallation(added.id));
    QCOMPARE(*removals, 0);
    QVERIFY(model->installations().isEmpty());
    QVERIFY(m_world->savedList().isEmpty());
    // The foreign file survives the removal, while the deleted case stays absent, so the expected
    // existence equals the row's flag.
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/SKILL.md")), foreign);
}

void TestAgentSkillSettingsModelActions::removeKeepsTrackingWhenTheListCannotBeSaved()
{
    const auto model = m_world->makeModel();
    const QUuid id = trackClaudeCopy(*model, "2");
    // Makes writing the list file fail, so the removal cannot persist the untracking.
    QVERIFY(m_world->blockSaving());
    QS_AWAIT(result, model->removeInstallation(id));
    const QString saveFailed
            = QStringLiteral("Quillstem could not save its agent skill installation list.");
    const auto item = model->item(id);
    QVERIFY(item.has_value());
    // The folder is already gone, so the item reads notInstalled. It stays tracked because the
    // shortened list could not be saved.
    QCOMPARE(item->state, State::notInstalled());
    QCOMPARE(item->errorMessage, saveFailed);
    QVERIFY(!item->isWorking);
    // The save failure appears on the item and as the storage message, while the model-wide
    // errorMessage stays empty.
    QCOMPARE(model->storageErrorMessage(), saveFailed);
    QCOMPARE(model->errorMessage(), std::nullopt);
}

void TestAgentSkillSettingsModelActions::removeKeepsTrackingWhenTheFolderCannotBeRemoved()
{
    const auto failure = AgentSkillInstallerError::fileSystem(
            QStringLiteral("Could not remove /x: Permission denied."));
    // The uninstall action fails with this error every time it is called.
    const auto model = m_world->makeModel(AgentSkillSettingsModel::defaultInstallAction(),
                                          [failure](QUrl, bool) { return failingAction(failure); });
    const QUuid id = trackClaudeCopy(*model, "2");
    QS_AWAIT(result, model->removeInstallation(id));
    // Even a failed uninstall reports finished. The error lands on the item, which stays installed
    // and saved (one list entry) with no work still pending.
    QCOMPARE(result, AgentSkillChangeResult::finished());
    QCOMPARE(model->item(id)->errorMessage, failure.description());
    QCOMPARE(model->item(id)->state, State::installed());
    QVERIFY(!model->isAnyInstallationWorking());
    QCOMPARE(m_world->savedList().size(), 1);
}

void TestAgentSkillSettingsModelActions::userFilesAreDeletedOnlyAfterConfirmation()
{
    const auto model = m_world->makeModel();
    const QUuid id = trackClaudeCopy(*model, "2");
    const QString notes = m_world->claudeFolder() + QStringLiteral("/my-notes.md");
    QVERIFY(writeFile(notes, "mine"));
    model->refresh();
    // The copy has the current version "2", yet the extra user file makes it read as
    // updateAvailable.
    QCOMPARE(model->item(id)->state, State::updateAvailable());
    const QStringList userFiles{QStringLiteral("my-notes.md")};
    // The model shows the description of the userFilesPresent error as the item's message when it
    // asks for confirmation.
    const QString question = AgentSkillInstallerError::userFilesPresent(userFiles).description();

    // Reinstalling asks first and changes nothing.
    QS_AWAIT(update, model->install(id, false));
    // An unconfirmed install returns confirmationRequired carrying the user file names and leaves
    // the notes untouched.
    QCOMPARE(update, AgentSkillChangeResult::confirmationRequired(userFiles));
    QCOMPARE(model->item(id)->errorMessage, question);
    QCOMPARE(readFile(notes), QByteArray("mine"));

    // So does removing, and the location stays tracked.
    QS_AWAIT(removal, model->removeInstallation(id));
    QCOMPARE(removal, AgentSkillChangeResult::confirmationRequired(userFiles));
    QCOMPARE(model->item(id)->errorMessage, question);
    QCOMPARE(readFile(notes), QByteArray("mine"));
    QCOMPARE(m_world->savedList().size(), 1);

    // Adding the same place as Other is the Claude location again; a fresh Other location that
    // holds a managed copy with user files asks through the replacement question.
    const QString parent = m_world->path(QStringLiteral("custom"));
    // A separate location holding a managed copy plus a user file (draft.md), to be added as an
    // Other location.
    QVERIFY(makeManagedSkill(parent + QStringLiteral("/quillstem-cli"), "2"));
    QVERIFY(writeFile(parent + QStringLiteral("/quillstem-cli/draft.md"), "mine"));
    QS_AWAIT(added,
             model->addInstallation(AgentSkillInstallationTarget::other,
                                    QUrl::fromLocalFile(parent)));
    // Adding it asks for replacement instead of installing over draft.md. The location is still
    // tracked under added.id, which the confirmed removal below uses.
    QCOMPARE(added.kind, AgentSkillAddResult::Kind::replacementRequired);
    QCOMPARE(readFile(parent + QStringLiteral("/quillstem-cli/draft.md")), QByteArray("mine"));

    // Confirmed, the update replaces the folder and the removal deletes it.
    QS_AWAIT(confirmedUpdate, model->install(id, true));
    QCOMPARE(confirmedUpdate, AgentSkillChangeResult::finished());
    QCOMPARE(model->item(id)->state, State::installed());
    QCOMPARE(model->item(id)->errorMessage, std::nullopt);
    QVERIFY(!QFileInfo::exists(notes));

    // A confirmed removal deletes the folder even though it holds a user file, and the item is no
    // longer tracked.
    QS_AWAIT(confirmedRemoval, model->removeInstallation(added.id, true));
    QCOMPARE(confirmedRemoval, AgentSkillChangeResult::finished());
    QVERIFY(!AgentSkillInstaller::itemExists(parent + QStringLiteral("/quillstem-cli")));
    QCOMPARE(model->item(added.id), std::nullopt);
}

void TestAgentSkillSettingsModelActions::installFailuresShowOnTheItem()
{
    const auto failure = AgentSkillInstallerError::fileSystem(
            QStringLiteral("Could not move /x: No space left on device."));
    const auto failing = m_world->makeModel(
            [failure](QUrl, QUrl, AgentSkillReplacementMode) { return failingAction(failure); });
    QS_AWAIT(added, failing->addInstallation(AgentSkillInstallationTarget::claude));
    // The failed add still tracks the location as notInstalled, with the installer's error on the
    // item rather than as the model-wide message.
    QCOMPARE(added, AgentSkillAddResult::failed());
    // Tracked all the same, showing why it is not installed.
    QCOMPARE(failing->installations().size(), 1);
    QCOMPARE(failing->installations().constFirst().errorMessage, failure.description());
    QCOMPARE(failing->installations().constFirst().state, State::notInstalled());
    QCOMPARE(failing->errorMessage(), std::nullopt);

    // An installer that claims success without a verifiable copy.
    const auto claiming = m_world->makeModel(
            [](QUrl, QUrl, AgentSkillReplacementMode) { return idleAction(); });
    claiming->refresh();
    const QUuid id = claiming->installations().constFirst().id();
    QS_AWAIT(result, claiming->install(id, false));
    // A reported success is checked against the folder on disk. Since the idle installer wrote
    // nothing, the check fails and the item shows this message.
    QCOMPARE(claiming->item(id)->errorMessage,
             QStringLiteral(
                     "The skill installer finished, but this installation could not be verified."));
    QCOMPARE(claiming->item(id)->state, State::notInstalled());
    QVERIFY(!claiming->item(id)->isWorking);

    // The next install clears the message.
    const auto working = m_world->makeModel();
    working->refresh();
    // The default install action produces a real copy, and a successful install clears the earlier
    // message.
    QS_AWAIT(fixed, working->install(id, false));
    QCOMPARE(working->item(id)->errorMessage, std::nullopt);
    QCOMPARE(working->item(id)->state, State::installed());
}

void TestAgentSkillSettingsModelActions::oneItemWorkingBlocksEveryAction()
{
    // installAfterGate holds each install until the gate emits opened, which keeps the first
    // install in flight while the other actions are tried.
    Gate gate;
    QPointer<Gate> gatePointer(&gate);
    const auto model = m_world->makeModel(
            [gatePointer](QUrl source, QUrl destination, AgentSkillReplacementMode mode) {
                return installAfterGate(gatePointer, source, destination, mode);
            });
    const QUuid claude = trackClaudeCopy(*model, "1");
    // A second tracked location, also at version "1", gives an item that is not the one working.
    QVERIFY(makeManagedSkill(m_world->chatGPTFolder(), "1"));
    model->refresh();
    QCOMPARE(model->installations().size(), 2);
    const QUuid chatGPT = model->installations().constLast().id();

    // Left unawaited on purpose, so the install stays running while every other action is
    // attempted.
    auto running = model->install(claude, false);
    QVERIFY(model->item(claude)->isWorking);
    QVERIFY(!model->item(chatGPT)->isWorking);
    QVERIFY(model->isAnyInstallationWorking());
    QVERIFY(!model->canAddInstallation());
    // Snapshot used to show that nothing below changes the list while the install runs.
    const auto during = model->installations();

    // All three calls are turned away while one item works. The second copy keeps its "# Skill
    // 1\n", the custom folder is never created, and the add fails.
    QS_AWAIT(second, model->install(chatGPT, true));
    QS_AWAIT(removal, model->removeInstallation(chatGPT, true));
    QS_AWAIT(added,
             model->addInstallation(AgentSkillInstallationTarget::other,
                                    QUrl::fromLocalFile(m_world->path(QStringLiteral("custom")))));
    QCOMPARE(added, AgentSkillAddResult::failed());
    // Even with the list file deleted, a refresh during the install leaves the installations
    // exactly as they were.
    QVERIFY(QFile::remove(m_world->listFile()));
    model->refresh();
    QCOMPARE(model->installations(), during);
    QCOMPARE(readFile(m_world->chatGPTFolder() + QStringLiteral("/SKILL.md")),
             QByteArray("# Skill 1\n"));
    QVERIFY(!QFileInfo::exists(m_world->path(QStringLiteral("custom"))));

    Q_EMIT gate.opened();
    // Opening the gate lets the held install finish. The second location is still updateAvailable
    // because its blocked install never ran.
    QS_AWAIT(finished, std::move(running));
    QCOMPARE(finished, AgentSkillChangeResult::finished());
    QVERIFY(!model->isAnyInstallationWorking());
    QCOMPARE(model->item(claude)->state, State::installed());
    QCOMPARE(model->item(chatGPT)->state, State::updateAvailable());
    QVERIFY(model->canAddInstallation());
}

void TestAgentSkillSettingsModelActions::publishesOnlyChanges()
{
    const auto model = m_world->makeModel();
    QVERIFY(makeManagedSkill(m_world->claudeFolder(), "2"));
    // The spies count emissions from this point on, so the copy written above is first seen by the
    // refresh below.
    QSignalSpy installations(model.get(), &AgentSkillSettingsModel::installationsChanged);
    QSignalSpy errors(model.get(), &AgentSkillSettingsModel::errorMessageChanged);
    model->refresh();
    model->refresh();
    // The second refresh finds nothing new and emits nothing, and no refresh touches the error
    // message.
    QCOMPARE(installations.size(), 1);
    QCOMPARE(errors.size(), 0);
}

void TestAgentSkillSettingsModelActions::folderChooser()
{
    const QString folder = m_world->path(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(folder));
    // Returns the first visible QFileDialog among top-level windows, or null when none is shown
    // yet.
    const auto findChooser = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog && dialog->isVisible())
                return dialog;
        }
        return static_cast<QFileDialog *>(nullptr);
    };

    auto choosing = AgentSkillFolderChooser::choose();
    // choose() opens the dialog without blocking, so the test polls until the dialog appears.
    QVERIFY(QuillstemTest::waitUntil([&] { return findChooser() != nullptr; }));
    QFileDialog *dialog = findChooser();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose Agent Skills Folder"));
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
    // The dialog starts at the home folder and lists hidden entries.
    QCOMPARE(dialog->directory().absolutePath(), QDir::homePath());
    QVERIFY(dialog->filter().testFlag(QDir::Hidden));
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("agentSkillFolderChooserMessage"));
    QVERIFY(message);
    QCOMPARE(message->text(),
             QStringLiteral("Quillstem will create a quillstem-cli skill folder inside the folder "
                            "you choose."));
    dialog->setDirectory(folder);
    dialog->selectFile(folder);
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog keeps its override protected
    QS_AWAIT(chosen, std::move(choosing));
    QCOMPARE(chosen, QUrl::fromLocalFile(folder));
    // Destroys the accepted dialog, which deleteLater is pending on, before the next chooser
    // opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto cancelling = AgentSkillFolderChooser::choose();
    QVERIFY(QuillstemTest::waitUntil([&] { return findChooser() != nullptr; }));
    // Rejecting the dialog ends the task with no folder.
    findChooser()->reject();
    QS_AWAIT(cancelled, std::move(cancelling));
    QCOMPARE(cancelled, std::nullopt);

    // A chooser whose window goes away ends the wait with no folder.
    auto owner = std::make_unique<QWidget>();
    owner->show();
    // Given an owner, the dialog becomes its window-modal child, as checked below.
    auto orphaned = AgentSkillFolderChooser::choose(owner.get());
    QVERIFY(QuillstemTest::waitUntil([&] { return findChooser() != nullptr; }));
    QCOMPARE(findChooser()->parentWidget(), owner.get());
    QCOMPARE(findChooser()->windowModality(), Qt::WindowModal);
    // Destroying the owner takes the dialog with it, and the pending task then ends with nullopt.
    owner.reset();
    QS_AWAIT(none, std::move(orphaned));
    QCOMPARE(none, std::nullopt);
}

void TestAgentSkillSettingsModelActions::otherFolderComesFromTheHandedInChooser()
{
    // A model from the fixture was handed no chooser, so asking for a parent folder yields
    // nothing.
    QS_AWAIT(withoutChooser, m_world->makeModel()->chooseParentDirectory());
    QCOMPARE(withoutChooser, std::nullopt);

    const QUrl chosen = QUrl::fromLocalFile(m_world->path(QStringLiteral("chosen")));
    auto asked = std::make_shared<int>(0);
    // Built by hand so the last argument can be a counting chooser; the rest mirrors the fixture's
    // defaults.
    const auto model = std::make_unique<AgentSkillSettingsModel>(
            QUrl::fromLocalFile(m_world->bundled()),
            std::make_unique<AgentSkillInstallationStore>(QUrl::fromLocalFile(m_world->listFile())),
            QUrl::fromLocalFile(m_world->home()),
            AgentSkillSettingsModel::defaultInstallAction(),
            AgentSkillSettingsModel::defaultUninstallAction(),
            [asked, chosen]() -> QCoro::Task<std::optional<QUrl>> {
                ++*asked;
                co_return chosen;
            });
    QS_AWAIT(answer, model->chooseParentDirectory());
    QCOMPARE(answer, chosen);
    // The model asks the chooser exactly once and passes on its answer unchanged.
    QCOMPARE(*asked, 1);
}

QS_REGISTER_TEST(TestAgentSkillSettingsModelActions);
#include "tst_AgentSkillSettingsModelActions.moc"

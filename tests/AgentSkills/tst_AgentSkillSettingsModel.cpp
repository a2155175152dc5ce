/*
 * Qt Test cases for the agent skill settings model, run against a ModelFixture that supplies a
 * home folder, a bundled skill folder, the default target folders and a saved installation list
 * file. Each case lays out folders with the SkillFolders helpers and builds a model from the
 * fixture. It then calls refresh or the awaited addInstallation and install coroutines. Finally it
 * compares the model's items, states, messages and signals with what ended up on disk and in the
 * saved list. The _data slots pair a layout keyword with the outcome that layout should produce.
 */
#include "ModelFixture.h"
#include "ViewModels/Settings/AgentSkillInspector.h"
#include "support/BytesRead.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using State = AgentSkillInstallationState;
using SkillFolders::makeLink;
using SkillFolders::makeManagedSkill;
using SkillFolders::writeFile;

// Each private slot is one test case; a slot ending in _data supplies the rows for the slot of the
// same name without that suffix.
class TestAgentSkillSettingsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before every test function, so each case gets a fresh fixture.
    void init();
    void startsEmptyAndUsesTheGivenHome();
    void refreshAdoptsManagedDefaultFolders_data();
    void refreshAdoptsManagedDefaultFolders();
    void refreshKeepsItemsWhenTheListCannotBeRead();
    void refreshReportsAFailedAdoptionSave();
    void inspectedStates_data();
    void inspectedStates();
    void missingBundledSkillMakesEverythingUnavailable();
    void addDefaultTargetInstallsAndTracksOnce();
    void addForeignFolderNeedsConfirmation();
    void addIdenticalManagedCopyReinstallsIt();
    void addRefusals_data();
    void addRefusals();
    void addReportsAFailedSave();

private:
    // Reassigned in init, which destroys the previous fixture, so folders laid out by one case are
    // not seen by the next.
    std::unique_ptr<ModelFixture> m_world;
};

void TestAgentSkillSettingsModel::init()
{
    m_world = std::make_unique<ModelFixture>();
    // Ends the case at once if the fixture could not prepare its folders, since every later check
    // depends on them.
    QVERIFY(m_world->isReady());
}

void TestAgentSkillSettingsModel::startsEmptyAndUsesTheGivenHome()
{
    const auto model = m_world->makeModel();
    QVERIFY(model->installations().isEmpty());
    QCOMPARE(model->errorMessage(), std::nullopt);
    QCOMPARE(model->storageErrorMessage(), std::nullopt);
    // The model keeps the home folder it was given, as a local file URL.
    QCOMPARE(model->homeDirectoryURL(), QUrl::fromLocalFile(m_world->home()));
    QVERIFY(model->isSkillAvailable());
    QVERIFY(model->canAddInstallation());

    // Without a home folder the user's own is used (the test harness's, never the real one).
    const AgentSkillSettingsModel defaulted(std::nullopt,
                                            std::make_unique<AgentSkillInstallationStore>(
                                                    QUrl::fromLocalFile(m_world->listFile())));
    // With std::nullopt as the home, the model falls back to QDir::homePath(), and in this run it
    // reports the skill as unavailable.
    QCOMPARE(defaulted.homeDirectoryURL(), QUrl::fromLocalFile(QDir::homePath()));
    QVERIFY(!defaulted.isSkillAvailable());
}

void TestAgentSkillSettingsModel::refreshAdoptsManagedDefaultFolders_data()
{
    // Each row says what to lay in the chatGPT folder, what to lay in the claude folder, and which
    // targets refresh should adopt, in order.
    QTest::addColumn<QString>("chatGPT");
    QTest::addColumn<QString>("claude");
    QTest::addColumn<QList<AgentSkillInstallationTarget>>("adopted");
    using Targets = QList<AgentSkillInstallationTarget>;
    QTest::newRow("managed Claude folder")
            << ""
            << "managed" << Targets{AgentSkillInstallationTarget::claude};
    QTest::newRow("unmanaged Claude folder") << ""
                                             << "unmanaged" << Targets{};
    QTest::newRow("both, ChatGPT first")
            << "managed"
            << "outdated"
            << Targets{AgentSkillInstallationTarget::chatGPT, AgentSkillInstallationTarget::claude};
    QTest::newRow("a link to a managed folder") << "link"
                                                << "" << Targets{};
    QTest::newRow("nothing") << ""
                             << "" << Targets{};
}

void TestAgentSkillSettingsModel::refreshAdoptsManagedDefaultFolders()
{
    QFETCH(QString, chatGPT);
    QFETCH(QString, claude);
    QFETCH(QList<AgentSkillInstallationTarget>, adopted);
    // Maps a row keyword to a folder layout. An empty keyword lays nothing and returns true, so
    // the QVERIFY calls below pass for untouched targets.
    const auto lay = [this](const QString &kind, const QString &folder) {
        if (kind == QLatin1String("managed"))
            return makeManagedSkill(folder, "2");
        if (kind == QLatin1String("outdated"))
            return makeManagedSkill(folder, "1");
        if (kind == QLatin1String("unmanaged"))
            return writeFile(folder + QStringLiteral("/SKILL.md"), "someone else's");
        if (kind == QLatin1String("link"))
            return QDir().mkpath(QFileInfo(folder).path()) && makeLink(m_world->bundled(), folder);
        return true;
    };
    // The chatGPT layout goes first; the "both" row expects chatGPT before claude in the model's
    // list.
    QVERIFY(lay(chatGPT, m_world->chatGPTFolder()));
    QVERIFY(lay(claude, m_world->claudeFolder()));

    const auto model = m_world->makeModel();
    model->refresh();
    QList<AgentSkillInstallationTarget> targets;
    // Collects the targets in the model's item order so the comparison also checks ordering.
    for (const AgentSkillInstallationItem &item : model->installations())
        targets.append(item.installation.target);
    QCOMPARE(targets, adopted);
    QCOMPARE(model->storageErrorMessage(), std::nullopt);

    QList<AgentSkillInstallation> expected;
    for (const AgentSkillInstallationItem &item : model->installations()) {
        expected.append(item.installation);
        // Every adopted record must point at the default folder of its own target.
        const QString folder = item.installation.target == AgentSkillInstallationTarget::claude
                ? m_world->claudeFolder()
                : m_world->chatGPTFolder();
        QCOMPARE(item.installation.destinationPath, folder);
        // Only the claude folder is ever laid out as "outdated" in the rows, so that is the one
        // case expected to be updateAvailable.
        QCOMPARE(item.state,
                 (item.installation.target == AgentSkillInstallationTarget::claude
                  && claude == QLatin1String("outdated"))
                         ? State::updateAvailable()
                         : State::installed());
    }
    // The saved list must hold exactly the adopted installations, in the same order as the items.
    QCOMPARE(m_world->savedList(), expected);
    // Nothing adopted, nothing written.
    QCOMPARE(QFileInfo::exists(m_world->listFile()), !adopted.isEmpty());

    // A second refresh keeps the same records.
    model->refresh();
    // Refreshing again must not adopt the same folders a second time or change the saved records.
    QCOMPARE(m_world->savedList(), expected);
    QCOMPARE(model->installations().size(), expected.size());
}

void TestAgentSkillSettingsModel::refreshKeepsItemsWhenTheListCannotBeRead()
{
    // Gives the model one adopted item, so there is something to keep when the list later fails to
    // load.
    QVERIFY(makeManagedSkill(m_world->claudeFolder(), "2"));
    const auto model = m_world->makeModel();
    model->refresh();
    QCOMPARE(model->installations().size(), 1);
    const auto before = model->installations();

    // A list file with this content is treated as unreadable, as the checks below show.
    QVERIFY(writeFile(m_world->listFile(), "{\"installations\": [], \"version\": 2}"));
    // Counts storageErrorMessageChanged emissions; the unreadable list must raise exactly one.
    QSignalSpy storageChanges(model.get(), &AgentSkillSettingsModel::storageErrorMessageChanged);
    model->refresh();
    // The items from the earlier refresh are kept rather than cleared.
    QCOMPARE(model->installations(), before);
    QCOMPARE(model->storageErrorMessage(),
             QStringLiteral("Quillstem could not read its saved agent skill installations."));
    QCOMPARE(storageChanges.size(), 1);
    // Adding is blocked for as long as the storage error stands.
    QVERIFY(!model->canAddInstallation());

    // Adding is refused without a message of its own while the list is unreadable.
    QS_AWAIT(added, model->addInstallation(AgentSkillInstallationTarget::chatGPT));
    QCOMPARE(added, AgentSkillAddResult::failed());
    QCOMPARE(model->errorMessage(), std::nullopt);
    // The refused add leaves no folder at the chatGPT destination.
    QVERIFY(!QFileInfo::exists(m_world->chatGPTFolder()));

    // Once the file is removed, an absent list is not an error: refresh clears the message and
    // adding is allowed again.
    QVERIFY(QFile::remove(m_world->listFile()));
    model->refresh();
    QCOMPARE(model->storageErrorMessage(), std::nullopt);
    QVERIFY(model->canAddInstallation());
}

void TestAgentSkillSettingsModel::refreshReportsAFailedAdoptionSave()
{
    QVERIFY(makeManagedSkill(m_world->chatGPTFolder(), "2"));
    // Saving is blocked before the model exists, so the adoption that refresh attempts cannot be
    // stored.
    QVERIFY(m_world->blockSaving());
    const auto model = m_world->makeModel();
    model->refresh();
    // An adoption that could not be saved is not kept in memory either.
    QVERIFY(model->installations().isEmpty());
    QCOMPARE(model->storageErrorMessage(),
             QStringLiteral("Quillstem could not save its agent skill installation list."));
}

void TestAgentSkillSettingsModel::inspectedStates_data()
{
    // layout picks a folder arrangement below; expected names a state looked up in the states
    // table at the end.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing there") << "nothing"
                                   << "notInstalled";
    QTest::newRow("identical copy") << "identical"
                                    << "installed";
    QTest::newRow("other bytes") << "outdated"
                                 << "updateAvailable";
    QTest::newRow("an extra hidden file") << "extra hidden"
                                          << "updateAvailable";
    QTest::newRow("an empty extra folder") << "empty folder"
                                           << "installed";
    QTest::newRow("a link inside") << "inner link"
                                   << "updateAvailable";
    QTest::newRow("a folder without marker") << "unmanaged"
                                             << "conflict";
    QTest::newRow("a dangling link") << "dangling"
                                     << "conflict";
    QTest::newRow("a link to an identical copy") << "link"
                                                 << "conflict";
    QTest::newRow("a plain file") << "file"
                                  << "conflict";
    // A 64 MiB skill file differs from the bundled one and must be judged without being read.
    QTest::newRow("a 64 MiB file in place of a skill file") << "large file"
                                                            << "updateAvailable";
    // A named pipe in place of SKILL.md must not be read (reading could block); it counts as an
    // update.
    QTest::newRow("a pipe in place of a skill file") << "pipe"
                                                     << "updateAvailable";
    // An oversized marker file makes the folder foreign rather than an outdated managed copy.
    QTest::newRow("a 64 MiB marker") << "large marker"
                                     << "conflict";
}

void TestAgentSkillSettingsModel::inspectedStates()
{
    QFETCH(QString, layout);
    QFETCH(QString, expected);
    // A folder outside the default targets, inspected directly as an "other" installation.
    const QString folder = m_world->path(QStringLiteral("skills/quillstem-cli"));
    if (layout == QLatin1String("identical")) {
        QVERIFY(makeManagedSkill(folder, "2"));
    } else if (layout == QLatin1String("outdated")) {
        QVERIFY(makeManagedSkill(folder, "1"));
    } else if (layout == QLatin1String("extra hidden")) {
        QVERIFY(makeManagedSkill(folder, "2"));
        QVERIFY(writeFile(folder + QStringLiteral("/.DS_Store"), "x"));
    } else if (layout == QLatin1String("empty folder")) {
        QVERIFY(makeManagedSkill(folder, "2"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/scratch")));
    } else if (layout == QLatin1String("inner link")) {
        QVERIFY(makeManagedSkill(folder, "2"));
        // SKILL.md becomes a link and README.md is placed as a link into the managed copy, which
        // makes it count as different.
        QVERIFY(makeLink(folder + QStringLiteral("/SKILL.md"),
                         folder + QStringLiteral("/README.md")));
    } else if (layout == QLatin1String("unmanaged")) {
        QVERIFY(writeFile(folder + QStringLiteral("/SKILL.md"), "someone else's"));
    } else if (layout == QLatin1String("dangling")) {
        QVERIFY(QDir().mkpath(m_world->path(QStringLiteral("skills"))));
        // The skills parent exists, but the link at the folder path points to "nowhere", which is
        // never created.
        QVERIFY(makeLink(m_world->path(QStringLiteral("nowhere")), folder));
    } else if (layout == QLatin1String("link")) {
        QVERIFY(makeManagedSkill(m_world->path(QStringLiteral("real/quillstem-cli")), "2"));
        QVERIFY(QDir().mkpath(m_world->path(QStringLiteral("skills"))));
        // A link to an identical managed copy is still a conflict, so the inspector does not
        // accept links as the installation folder.
        QVERIFY(makeLink(m_world->path(QStringLiteral("real/quillstem-cli")), folder));
    } else if (layout == QLatin1String("file")) {
        QVERIFY(writeFile(folder, "a file"));
    } else if (layout == QLatin1String("large file")) {
        QVERIFY(makeManagedSkill(folder, "2"));
        // QFile::resize extends SKILL.md to 64 * 1024 * 1024 = 67,108,864 bytes.
        QVERIFY(QFile::resize(folder + QStringLiteral("/SKILL.md"), 64 * 1024 * 1024));
    } else if (layout == QLatin1String("pipe")) {
        QVERIFY(makeManagedSkill(folder, "2"));
        QVERIFY(QFile::remove(folder + QStringLiteral("/SKILL.md")));
        QVERIFY(SkillFolders::makePipe(folder + QStringLiteral("/SKILL.md")));
    } else if (layout == QLatin1String("large marker")) {
        QVERIFY(makeManagedSkill(folder, "2"));
        // Same size as the large file case, applied to the marker instead.
        QVERIFY(QFile::resize(folder + QStringLiteral("/.quillstem-managed-skill"),
                              64 * 1024 * 1024));
    }
    const auto model = m_world->makeModel();
    // BytesRead::soFar() is a running byte counter; the difference across the inspection is
    // checked below.
    const qint64 readBefore = BytesRead::soFar();
    QVERIFY(readBefore >= 0);
    // The inspector is built from the model's own bundled and home URLs, so it compares against
    // the same source the model uses.
    const AgentSkillInspector inspector(model->bundledSkillURL(), model->homeDirectoryURL());
    const State state
            = inspector.state({QUuid::createUuid(), AgentSkillInstallationTarget::other, folder});
    // Small files only: whatever is large is different without being read.
    QCOMPARE_LT(BytesRead::soFar() - readBefore, 64 * 1024);
    // conflict carries the folder path, so the comparison also checks which path is reported.
    const QHash<QString, State> states{
            {QStringLiteral("notInstalled"), State::notInstalled()},
            {QStringLiteral("installed"), State::installed()},
            {QStringLiteral("updateAvailable"), State::updateAvailable()},
            {QStringLiteral("conflict"), State::conflict(folder)},
    };
    QCOMPARE(state, states.value(expected));
}

void TestAgentSkillSettingsModel::missingBundledSkillMakesEverythingUnavailable()
{
    // A version "1" claude copy gives the model an adopted item to watch when the bundled skill
    // disappears.
    QVERIFY(makeManagedSkill(m_world->claudeFolder(), "1"));
    const auto model = m_world->makeModel();
    model->refresh();
    QCOMPARE(model->installations().size(), 1);
    const QUuid id = model->installations().constFirst().id();

    // Removing the bundled SKILL.md leaves no valid source to install from.
    QVERIFY(QFile::remove(m_world->bundled() + QStringLiteral("/SKILL.md")));
    model->refresh();
    QCOMPARE(model->installations().constFirst().state, State::unavailable());
    QVERIFY(!model->canAddInstallation());

    QS_AWAIT(added, model->addInstallation(AgentSkillInstallationTarget::chatGPT));
    QCOMPARE(added, AgentSkillAddResult::failed());
    QCOMPARE(model->errorMessage(),
             QStringLiteral("This Quillstem build does not include a valid bundled agent skill."));

    // Installing with confirmation still reports finished, and the version "1" files stay
    // untouched, without an item error.
    QS_AWAIT(installed, model->install(id, true));
    QCOMPARE(installed, AgentSkillChangeResult::finished());
    QCOMPARE(SkillFolders::readFile(m_world->claudeFolder() + QStringLiteral("/SKILL.md")),
             QByteArray("# Skill 1\n"));
    QCOMPARE(model->installations().constFirst().errorMessage, std::nullopt);
}

void TestAgentSkillSettingsModel::addDefaultTargetInstallsAndTracksOnce()
{
    const auto model = m_world->makeModel();
    model->refresh();
    QVERIFY(!model->hasInstallation(AgentSkillInstallationTarget::chatGPT));
    // added holds the awaited result: its kind and the id of the new item.
    QS_AWAIT(added, model->addInstallation(AgentSkillInstallationTarget::chatGPT));
    QCOMPARE(added.kind, AgentSkillAddResult::Kind::installed);
    // The default chatGPT folder now holds a complete managed copy.
    QVERIFY(AgentSkillInstaller::isCompleteManagedSkill(m_world->chatGPTFolder()));
    QVERIFY(model->hasInstallation(AgentSkillInstallationTarget::chatGPT));
    QVERIFY(!model->hasInstallation(AgentSkillInstallationTarget::claude));
    const auto item = model->item(added.id);
    QVERIFY(item.has_value());
    QCOMPARE(item->state, State::installed());
    QCOMPARE(item->installation.destinationPath, m_world->chatGPTFolder());
    // The saved list holds exactly the one new record.
    QCOMPARE(m_world->savedList(), QList<AgentSkillInstallation>{item->installation});

    // Adding the same target again returns alreadyTracked with the first id, sets the model error,
    // and adds no second item.
    QS_AWAIT(again, model->addInstallation(AgentSkillInstallationTarget::chatGPT));
    QCOMPARE(again, AgentSkillAddResult::alreadyTracked(added.id));
    QCOMPARE(model->errorMessage(),
             QStringLiteral("Quillstem is already tracking an installation at that location."));
    QCOMPARE(model->installations().size(), 1);

    // The same folder chosen as Other is the same location.
    QS_AWAIT(asOther,
             model->addInstallation(
                     AgentSkillInstallationTarget::other,
                     QUrl::fromLocalFile(m_world->home() + QStringLiteral("/.agents/./skills/"))));
    // The same location written with a "." segment and a trailing slash is matched to the existing
    // installation.
    QCOMPARE(asOther, AgentSkillAddResult::alreadyTracked(added.id));
}

void TestAgentSkillSettingsModel::addForeignFolderNeedsConfirmation()
{
    const QString parent = m_world->path(QStringLiteral("custom"));
    // For "other", the chosen URL is the parent; the skill folder is quillstem-cli inside it.
    const QString folder = parent + QStringLiteral("/quillstem-cli");
    QVERIFY(writeFile(folder + QStringLiteral("/SKILL.md"), "someone else's"));
    const auto model = m_world->makeModel();
    model->refresh();

    QS_AWAIT(added,
             model->addInstallation(AgentSkillInstallationTarget::other,
                                    QUrl::fromLocalFile(parent)));
    // A foreign folder is tracked and saved as a conflict, but its file is not replaced until the
    // user confirms.
    QCOMPARE(added.kind, AgentSkillAddResult::Kind::replacementRequired);
    QCOMPARE(model->item(added.id)->state, State::conflict(folder));
    QCOMPARE(m_world->savedList().size(), 1);
    QCOMPARE(SkillFolders::readFile(folder + QStringLiteral("/SKILL.md")),
             QByteArray("someone else's"));

    // Passing false declines replacement: the call finishes, the foreign file stays, and no item
    // error is set.
    QS_AWAIT(unconfirmed, model->install(added.id, false));
    QCOMPARE(unconfirmed, AgentSkillChangeResult::finished());
    QCOMPARE(SkillFolders::readFile(folder + QStringLiteral("/SKILL.md")),
             QByteArray("someone else's"));
    QCOMPARE(model->item(added.id)->errorMessage, std::nullopt);

    // Passing true replaces the foreign copy; afterwards the item is installed, has no error and
    // is no longer marked working.
    QS_AWAIT(confirmed, model->install(added.id, true));
    QCOMPARE(confirmed, AgentSkillChangeResult::finished());
    QCOMPARE(model->item(added.id)->state, State::installed());
    QCOMPARE(model->item(added.id)->errorMessage, std::nullopt);
    QVERIFY(!model->item(added.id)->isWorking);
}

void TestAgentSkillSettingsModel::addIdenticalManagedCopyReinstallsIt()
{
    const QString parent = m_world->path(QStringLiteral("custom"));
    QVERIFY(makeManagedSkill(parent + QStringLiteral("/quillstem-cli"), "2"));
    // Shared with the install lambda, so the modes it records stay visible to the test after
    // makeModel takes a copy of it.
    auto modes = std::make_shared<QList<AgentSkillReplacementMode>>();
    const auto model = m_world->makeModel(
            [modes](QUrl source, QUrl destination, AgentSkillReplacementMode mode) {
                return recordingInstall(modes, source, destination, mode);
            });
    QS_AWAIT(added,
             model->addInstallation(AgentSkillInstallationTarget::other,
                                    QUrl::fromLocalFile(parent)));
    QCOMPARE(added.kind, AgentSkillAddResult::Kind::installed);
    // An identical managed copy is reinstalled once, with only managed content allowed to be
    // replaced.
    QCOMPARE(*modes, QList<AgentSkillReplacementMode>{AgentSkillReplacementMode::managedOnly});

    // A fresh location is installed without any replacement allowed.
    QS_AWAIT(fresh, model->addInstallation(AgentSkillInstallationTarget::claude));
    QCOMPARE(fresh.kind, AgentSkillAddResult::Kind::installed);
    // A location with nothing there is installed with replacement mode none.
    QCOMPARE(modes->constLast(), AgentSkillReplacementMode::none);
}

void TestAgentSkillSettingsModel::addRefusals_data()
{
    QTest::addColumn<QUrl>("parent");
    QTest::addColumn<QString>("message");
    const QString noFolder
            = QStringLiteral("Choose a folder where Quillstem can create the agent skill.");
    // An empty URL row is passed as std::nullopt in addRefusals.
    QTest::newRow("no folder") << QUrl() << noFolder;
    // A URL with an https scheme is rejected with the same message as no folder.
    QTest::newRow("not a file URL")
            << QUrl(QStringLiteral("https://example.com/skills")) << noFolder;
    // A relative path gets a different message from the other two rows.
    QTest::newRow("a relative folder")
            << QUrl::fromLocalFile(QStringLiteral("skills"))
            << QStringLiteral("Quillstem only installs its agent skill at the destination selected "
                              "in Settings.");
}

void TestAgentSkillSettingsModel::addRefusals()
{
    QFETCH(QUrl, parent);
    QFETCH(QString, message);
    const auto model = m_world->makeModel();
    // The refusal must not emit installationsChanged.
    QSignalSpy changes(model.get(), &AgentSkillSettingsModel::installationsChanged);
    QS_AWAIT(added,
             model->addInstallation(AgentSkillInstallationTarget::other,
                                    parent.isEmpty() ? std::nullopt : std::optional<QUrl>(parent)));
    QCOMPARE(added, AgentSkillAddResult::failed());
    QCOMPARE(model->errorMessage(), message);
    QCOMPARE(changes.size(), 0);
    // A refused add leaves no list file behind.
    QVERIFY(!QFileInfo::exists(m_world->listFile()));
}

void TestAgentSkillSettingsModel::addReportsAFailedSave()
{
    const auto model = m_world->makeModel();
    model->refresh();
    // Saving is blocked only after refresh, so the failure comes from the add itself.
    QVERIFY(m_world->blockSaving());
    QS_AWAIT(added, model->addInstallation(AgentSkillInstallationTarget::claude));
    QCOMPARE(added, AgentSkillAddResult::failed());
    const QString saveFailed
            = QStringLiteral("Quillstem could not save its agent skill installation list.");
    // The save failure is reported both as the add error and as the storage error.
    QCOMPARE(model->errorMessage(), saveFailed);
    QCOMPARE(model->storageErrorMessage(), saveFailed);
    QVERIFY(model->installations().isEmpty());
    // No item is kept, and no claude folder is left on disk.
    QVERIFY(!QFileInfo::exists(m_world->claudeFolder()));
}

QS_REGISTER_TEST(TestAgentSkillSettingsModel);
#include "tst_AgentSkillSettingsModel.moc"

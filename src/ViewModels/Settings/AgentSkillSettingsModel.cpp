/*
 * Keeps the settings list of agent skill installations in step with the store and the disk. The
 * list is loaded from the installation store and extended with untracked default folders, and each
 * entry carries the inspector's state. Every change replaces the whole list through
 * setInstallations(), which notifies only on a real difference. Installs and removals run as
 * coroutines through injectable actions. Each marks its item as working, which blocks other adds,
 * installs, removals and refreshes until the flag is cleared or the item is removed. Each guards
 * with QPointer, because the model may be gone when it resumes.
 */
#include "AgentSkillSettingsModel.h"

#include "Models/StandardizedPath.h"
#include "Services/AgentSkillInstaller.h"

#include <QDir>
#include <QPointer>

#include <algorithm>

namespace {

// Model-wide messages for the error line; failures of a single item go to that item's errorMessage
// instead.
const QString unavailableSkillMessage
        = QStringLiteral("This Quillstem build does not include a valid bundled agent skill.");
const QString noFolderMessage
        = QStringLiteral("Choose a folder where Quillstem can create the agent skill.");
const QString alreadyTrackedMessage
        = QStringLiteral("Quillstem is already tracking an installation at that location.");
const QString unverifiedMessage = QStringLiteral(
        "The skill installer finished, but this installation could not be verified.");

// Installs and removals address the standardized form of the recorded destination path.
QUrl standardizedFolderURL(const AgentSkillInstallation &installation)
{
    return QUrl::fromLocalFile(StandardizedPath::of(installation.destinationPath));
}

// An already finished task, so callers await the same type whether or not a chooser exists.
QCoro::Task<std::optional<QUrl>> noFolderChosen()
{
    co_return std::nullopt;
}

} // namespace

// Without an explicit home directory, the user's home from QDir is used to derive default folders.
AgentSkillSettingsModel::AgentSkillSettingsModel(
        std::optional<QUrl> bundledSkillURL,
        std::unique_ptr<AgentSkillInstallationStoring> installationStore,
        std::optional<QUrl> homeDirectoryURL,
        InstallAction installAction,
        UninstallAction uninstallAction,
        FolderChooser folderChooser,
        QObject *parent)
    : QObject(parent)
    , m_inspector(std::move(bundledSkillURL),
                  homeDirectoryURL ? *std::move(homeDirectoryURL)
                                   : QUrl::fromLocalFile(QDir::homePath()))
    , m_installationStore(std::move(installationStore))
    , m_installAction(std::move(installAction))
    , m_uninstallAction(std::move(uninstallAction))
    , m_folderChooser(std::move(folderChooser))
{ }

AgentSkillSettingsModel::~AgentSkillSettingsModel() = default;

AgentSkillSettingsModel::InstallAction AgentSkillSettingsModel::defaultInstallAction()
{
    return [](QUrl source,
              QUrl destination,
              AgentSkillReplacementMode mode) -> QCoro::Task<InstallResult> {
        // The default actions build an installer bound to the standardized destination, call it
        // directly and return its result as the task's value.
        const AgentSkillInstaller installer(StandardizedPath::of(destination));
        co_return installer.install(source, destination, mode);
    };
}

AgentSkillSettingsModel::UninstallAction AgentSkillSettingsModel::defaultUninstallAction()
{
    return [](QUrl destination, bool removesUserFiles) -> QCoro::Task<InstallResult> {
        const AgentSkillInstaller installer(StandardizedPath::of(destination));
        co_return installer.uninstall(destination, removesUserFiles);
    };
}

bool AgentSkillSettingsModel::isSkillAvailable() const
{
    return m_inspector.isSkillAvailable();
}

std::optional<AgentSkillInstallationItem> AgentSkillSettingsModel::item(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_installations.at(index);
}

bool AgentSkillSettingsModel::isAnyInstallationWorking() const
{
    return std::any_of(m_installations.cbegin(),
                       m_installations.cend(),
                       [](const AgentSkillInstallationItem &item) { return item.isWorking; });
}

bool AgentSkillSettingsModel::canAddInstallation() const
{
    // Adding needs the bundle, a readable store and no operation in progress.
    return isSkillAvailable() && !m_storageErrorMessage && !isAnyInstallationWorking();
}

bool AgentSkillSettingsModel::hasInstallation(AgentSkillInstallationTarget target) const
{
    return std::any_of(m_installations.cbegin(),
                       m_installations.cend(),
                       [target](const AgentSkillInstallationItem &item) {
                           return item.installation.target == target;
                       });
}

void AgentSkillSettingsModel::refresh()
{
    // A refresh while an item works would replace its working flag and state, so it is skipped.
    if (isAnyInstallationWorking())
        return;
    auto loaded = m_installationStore->loadInstallations();
    // A store that cannot be read keeps the previous list and only publishes the storage error,
    // which also disables adding.
    if (!loaded) {
        setStorageErrorMessage(loaded.error().description());
        return;
    }
    QList<AgentSkillInstallation> list = *std::move(loaded);
    QSet<QString> trackedPaths;
    for (const AgentSkillInstallation &installation : std::as_const(list))
        trackedPaths.insert(installation.destinationPath);
    const QList<AgentSkillInstallation> adopted
            = m_inspector.untrackedDefaultInstallations(trackedPaths);
    // Adopted default folders are saved before they are shown. If saving fails, the refresh stops
    // with the storage error already set and the old list stays.
    if (!adopted.isEmpty()) {
        list.append(adopted);
        if (!saveInstallations(list))
            return;
    }
    QList<AgentSkillInstallationItem> items;
    items.reserve(list.size());
    // States are read fresh from disk, and item errors and working flags start cleared.
    for (const AgentSkillInstallation &installation : std::as_const(list))
        items.append(AgentSkillInstallationItem{
                installation, m_inspector.state(installation), std::nullopt, false});
    setInstallations(std::move(items));
    setErrorMessage(std::nullopt);
    setStorageErrorMessage(std::nullopt);
}

QCoro::Task<AgentSkillAddResult> AgentSkillSettingsModel::addInstallation(
        AgentSkillInstallationTarget target, std::optional<QUrl> parentDirectoryURL)
{
    if (!isSkillAvailable()) {
        setErrorMessage(unavailableSkillMessage);
        co_return AgentSkillAddResult::failed();
    }
    if (m_storageErrorMessage || isAnyInstallationWorking())
        co_return AgentSkillAddResult::failed();
    const auto folder = AgentSkillInstallation::destinationURL(
            m_inspector.homeDirectoryURL(), parentDirectoryURL, target);
    if (!folder) {
        setErrorMessage(noFolderMessage);
        co_return AgentSkillAddResult::failed();
    }
    const AgentSkillInstallation installation{
            QUuid::createUuid(), target, StandardizedPath::of(folder->toLocalFile())};
    if (!installation.hasValidDestinationPath()) {
        setErrorMessage(AgentSkillInstallerError::invalidDestination().description());
        co_return AgentSkillAddResult::failed();
    }
    // A destination that is already tracked is reported with the existing id instead of adding a
    // duplicate; the comparison is on the standardized path string.
    for (const AgentSkillInstallationItem &existing : std::as_const(m_installations)) {
        if (existing.installation.destinationPath == installation.destinationPath) {
            setErrorMessage(alreadyTrackedMessage);
            co_return AgentSkillAddResult::alreadyTracked(existing.id());
        }
    }

    QList<AgentSkillInstallation> list;
    for (const AgentSkillInstallationItem &existing : std::as_const(m_installations))
        list.append(existing.installation);
    list.append(installation);
    // The store is written before the list is published, so a failed save leaves both unchanged.
    if (auto saved = saveInstallations(list); !saved) {
        setErrorMessage(saved.error().description());
        co_return AgentSkillAddResult::failed();
    }
    QList<AgentSkillInstallationItem> items = m_installations;
    items.append(AgentSkillInstallationItem{
            installation, m_inspector.state(installation), std::nullopt, false});
    setInstallations(std::move(items));
    setErrorMessage(std::nullopt);

    // A foreign item at the destination is tracked but not touched; the caller must confirm
    // replacement and call install() again.
    if (m_inspector.state(installation).kind == AgentSkillInstallationState::Kind::conflict)
        co_return AgentSkillAddResult::replacementRequired(installation.id);

    // The model may be destroyed while install() is suspended; the guard ends the coroutine
    // without touching members.
    QPointer<AgentSkillSettingsModel> self(this);
    const AgentSkillChangeResult change = co_await install(installation.id, false);
    if (!self)
        co_return AgentSkillAddResult::failed();
    // A managed folder that holds files a user added asks the same question as a foreign one.
    if (change.kind == AgentSkillChangeResult::Kind::confirmationRequired)
        co_return AgentSkillAddResult::replacementRequired(installation.id);
    const auto added = item(installation.id);
    // Success means the item still exists and now inspects as installed. A failed or unverified
    // install returns failed, with the details left on the item.
    if (added && added->state.kind == AgentSkillInstallationState::Kind::installed)
        co_return AgentSkillAddResult::installed(installation.id);
    co_return AgentSkillAddResult::failed();
}

QCoro::Task<AgentSkillChangeResult> AgentSkillSettingsModel::install(QUuid id,
                                                                     bool confirmReplacement)
{
    // Returning finished here changes nothing and sets no message, so the item the caller reads is
    // unchanged.
    if (isAnyInstallationWorking() || !isSkillAvailable())
        co_return AgentSkillChangeResult::finished();
    const auto current = item(id);
    if (!current)
        co_return AgentSkillChangeResult::finished();
    const AgentSkillInstallationState state = m_inspector.state(current->installation);
    // A conflict is overwritten only with the user's confirmation.
    if (state.kind == AgentSkillInstallationState::Kind::conflict && !confirmReplacement)
        co_return AgentSkillChangeResult::finished();

    // The mode follows what is there: confirmed when the user agreed, managedOnly when a managed
    // skill exists in either state, none when the location is empty.
    AgentSkillReplacementMode mode = AgentSkillReplacementMode::none;
    if (confirmReplacement)
        mode = AgentSkillReplacementMode::confirmed;
    else if (state.kind == AgentSkillInstallationState::Kind::installed
             || state.kind == AgentSkillInstallationState::Kind::updateAvailable)
        mode = AgentSkillReplacementMode::managedOnly;

    // Marking the item working before suspending blocks every other operation through
    // isAnyInstallationWorking().
    changeItem(id, [&state](AgentSkillInstallationItem &item) {
        item.state = state;
        item.errorMessage.reset();
        item.isWorking = true;
    });
    setErrorMessage(std::nullopt);

    QPointer<AgentSkillSettingsModel> self(this);
    // The bundle URL is present here because isSkillAvailable() was checked on entry.
    const QUrl source = *m_inspector.bundledSkillURL();
    const QUrl destination = standardizedFolderURL(current->installation);
    const InstallResult result = co_await m_installAction(source, destination, mode);
    if (!self)
        co_return AgentSkillChangeResult::finished();

    AgentSkillChangeResult outcome = AgentSkillChangeResult::finished();
    // State is re-read after the action whatever its outcome, so the row shows what is now on
    // disk.
    updateState(id);
    if (result) {
        const auto installed = item(id);
        // A reported success that does not inspect as installed still gets an error message.
        if (installed && installed->state.kind != AgentSkillInstallationState::Kind::installed)
            setItemErrorMessage(id, unverifiedMessage);
    } else {
        setItemErrorMessage(id, result.error().description());
        // User-added files in the managed folder come back to the caller as the relative paths to
        // confirm; other errors stay on the item only.
        if (result.error().kind == AgentSkillInstallerError::Kind::userFilesPresent)
            outcome = AgentSkillChangeResult::confirmationRequired(result.error().userFiles);
    }
    // Runs on every path after the action, releasing the working flag set above.
    finishWork(id);
    co_return outcome;
}

QCoro::Task<AgentSkillChangeResult> AgentSkillSettingsModel::removeInstallation(QUuid id,
                                                                                bool confirmRemoval)
{
    if (isAnyInstallationWorking())
        co_return AgentSkillChangeResult::finished();
    const auto current = item(id);
    if (!current)
        co_return AgentSkillChangeResult::finished();
    // Unlike install(), removal does not check skill availability, so untracking works without a
    // bundle.
    changeItem(id, [](AgentSkillInstallationItem &item) {
        item.errorMessage.reset();
        item.isWorking = true;
    });
    setErrorMessage(std::nullopt);

    // Only a managed folder is removed; anything else, or nothing, is only untracked.
    const QUrl location = standardizedFolderURL(current->installation);
    // A managed folder must be uninstalled successfully before the record is dropped. A failure
    // leaves the item tracked, with its error and fresh state.
    if (AgentSkillInstaller::isManagedSkill(location.toLocalFile())) {
        QPointer<AgentSkillSettingsModel> self(this);
        const InstallResult removed = co_await m_uninstallAction(location, confirmRemoval);
        if (!self)
            co_return AgentSkillChangeResult::finished();
        if (!removed) {
            updateState(id);
            setItemErrorMessage(id, removed.error().description());
            finishWork(id);
            if (removed.error().kind == AgentSkillInstallerError::Kind::userFilesPresent)
                co_return AgentSkillChangeResult::confirmationRequired(removed.error().userFiles);
            co_return AgentSkillChangeResult::finished();
        }
    }

    // The record is removed from the store first, and from the list only after the save succeeds.
    QList<AgentSkillInstallation> remaining;
    for (const AgentSkillInstallationItem &existing : std::as_const(m_installations)) {
        if (existing.id() != id)
            remaining.append(existing.installation);
    }
    if (auto saved = saveInstallations(remaining); !saved) {
        updateState(id);
        setItemErrorMessage(id, saved.error().description());
        finishWork(id);
        co_return AgentSkillChangeResult::finished();
    }
    // On success the item disappears from the list, so its working flag needs no reset.
    QList<AgentSkillInstallationItem> items = m_installations;
    items.removeAt(indexOf(id));
    setInstallations(std::move(items));
    co_return AgentSkillChangeResult::finished();
}

std::expected<void, AgentSkillInstallationStoreError> AgentSkillSettingsModel::saveInstallations(
        const QList<AgentSkillInstallation> &list)
{
    // Every save updates the storage error, setting it on failure and clearing it on success,
    // which re-enables adding after an earlier failure.
    auto saved = m_installationStore->saveInstallations(list);
    if (!saved) {
        setStorageErrorMessage(saved.error().description());
        return saved;
    }
    setStorageErrorMessage(std::nullopt);
    return {};
}

void AgentSkillSettingsModel::updateState(const QUuid &id)
{
    const auto current = item(id);
    if (!current)
        return;
    // Only the state changes; the error message and working flag are kept.
    const AgentSkillInstallationState state = m_inspector.state(current->installation);
    changeItem(id, [&state](AgentSkillInstallationItem &item) { item.state = state; });
}

void AgentSkillSettingsModel::finishWork(const QUuid &id)
{
    changeItem(id, [](AgentSkillInstallationItem &item) { item.isWorking = false; });
}

void AgentSkillSettingsModel::setItemErrorMessage(const QUuid &id, const QString &message)
{
    changeItem(id, [&message](AgentSkillInstallationItem &item) { item.errorMessage = message; });
}

template<typename Change>
void AgentSkillSettingsModel::changeItem(const QUuid &id, Change change)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    // Changes a copy of the list and hands it to setInstallations(), so a change that leaves the
    // item equal emits nothing; an unknown id is ignored.
    QList<AgentSkillInstallationItem> items = m_installations;
    change(items[index]);
    setInstallations(std::move(items));
}

qsizetype AgentSkillSettingsModel::indexOf(const QUuid &id) const
{
    // Linear search by id; returns -1 when the id is absent.
    for (qsizetype index = 0; index < m_installations.size(); ++index) {
        if (m_installations.at(index).id() == id)
            return index;
    }
    return -1;
}

void AgentSkillSettingsModel::setInstallations(QList<AgentSkillInstallationItem> installations)
{
    // Unlike the progress model's fields, these setters notify only when the value actually
    // changes.
    if (installations == m_installations)
        return;
    m_installations = std::move(installations);
    Q_EMIT installationsChanged();
}

void AgentSkillSettingsModel::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void AgentSkillSettingsModel::setStorageErrorMessage(std::optional<QString> message)
{
    if (message == m_storageErrorMessage)
        return;
    m_storageErrorMessage = std::move(message);
    Q_EMIT storageErrorMessageChanged();
}

QCoro::Task<std::optional<QUrl>> AgentSkillSettingsModel::chooseParentDirectory()
{
    // Without a chooser the result is an empty optional, read as no folder chosen.
    if (!m_folderChooser)
        return noFolderChosen();
    return m_folderChooser();
}

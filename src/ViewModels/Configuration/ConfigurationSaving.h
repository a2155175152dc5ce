#pragma once

#include "Models/RunnerConfiguration.h"
#include "ViewModels/Configuration/ConfigurationEditorSnapshot.h"
#include "ViewModels/Configuration/ConfigurationSaveState.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class ConfigurationEditorHost;
class ConfigurationStore;
class QTimer;

// How the configuration under edit reaches the store: which one it is (a draft's new id, or a
// stored configuration's), the baseline the user's edits are told from, the autosave 500 ms
// after the last change, the flush before the editor leaves it and the store's write error.
// Another writer's change to it (the socket, onboarding, another editor) is shown while the user
// has no edits of their own, and kept under them when they have; when another writer removes it,
// the form's values stay as a draft that only the user's save stores again.
//
// The configuration editor owns it and hands it its form through ConfigurationEditorHost.
// Main thread only; needs no display.
class ConfigurationSaving : public QObject
{
    Q_OBJECT

public:
    static constexpr int autosaveDelayMilliseconds = 500;

    // Edits the store's active configuration, or a draft without one, and follows the store.
    // The store and the host must outlive it.
    ConfigurationSaving(ConfigurationStore *store,
                        ConfigurationEditorHost *host,
                        QObject *parent = nullptr);

    // None while a draft is edited.
    std::optional<QUuid> savedConfigurationID() const { return m_savedConfigurationID; }
    bool isDraft() const { return !m_savedConfigurationID; }
    // The stored configuration under edit; none for a draft or one that left the store.
    std::optional<RunnerConfiguration> storedConfiguration() const;
    bool isActiveConfigurationSelected() const;

    // A new draft: a new id, created now, with nothing stored to tell edits from.
    void editDraft();
    // A stored configuration, as read now: the base the user's edits are told from.
    void editSaved(const RunnerConfiguration &configuration);

    // The user changed something of the configuration under edit: the autosave may store it.
    void noteUserEdit();
    // The user chose what to edit, or renamed it: theirs, but nothing for the autosave.
    void noteUserChoice();
    // Counts the user's choices and edits, so that work that waited can tell whether any came.
    quint64 userChangeCount() const { return m_userChangeCount; }

    std::optional<ConfigurationEditorSnapshot> editorSnapshot() const;
    ConfigurationSaveState saveState() const;

    // Stores the form (asking for activation when makeActive) and answers the configuration as
    // stored; none, with the editor's message set, when it cannot make one. Does not check
    // canSave: its callers do.
    std::optional<RunnerConfiguration> save(bool makeActive);
    // Stores the new name alone; the editor's other edits stay its own and unsaved.
    void storeName(const QString &name);
    // Stores a copy of the form under its own id: the edits went into the copy, so the original
    // keeps what it had and nothing is left for the autosave.
    RunnerConfiguration storeCopy(const RunnerConfiguration &copy);
    // Removes a stored configuration for the user: theirs, so no other writer's removal.
    void removeFromStore(const QUuid &id);

    // From the editor's start on, every restartAutosave() restarts the autosave's delay.
    void startAutosave();
    void restartAutosave();
    // Stores at once what the autosave would store when its delay ends.
    void flushPendingSave();
    // While the store could not write its file, its error is the editor's message.
    void showPendingWriteError();

Q_SIGNALS:
    // The configuration under edit was assigned, or the store changed.
    void changed();
    // Another writer removed the stored configuration under edit: it is a draft from now on,
    // under the same id and with every value the form holds, the user's edits included.
    void removedElsewhere();

private:
    void setSavedConfigurationID(std::optional<QUuid> id);
    void setBaseline(std::optional<RunnerConfiguration> configuration);
    // The store's save, whose change notices are this editor's own.
    RunnerConfiguration saveToStore(const RunnerConfiguration &configuration, bool activate);
    void autosaveIfNeeded();
    // What the user typed, stored over the stored choices while the form's own still load.
    void storeTypedEdits();
    void storeChanged();
    void keepRemovedAsDraft();
    void persistenceStateChanged();

    ConfigurationStore *m_store;
    ConfigurationEditorHost *m_host;
    QTimer *m_autosaveTimer = nullptr;

    std::optional<QUuid> m_savedConfigurationID;
    QUuid m_draftID;
    QDateTime m_createdAt;

    quint64 m_userChangeCount = 0;
    // The stored configuration as this editor last loaded or stored it.
    std::optional<RunnerConfiguration> m_baseline;
    // The user changed something since the editor last loaded or stored; values the editor
    // substituted by itself while loading do not count.
    bool m_hasOwnEdits = false;
    // Inside this editor's own store call: its change notices are no other writer's.
    bool m_isWritingToStore = false;
    // The store's write error this editor shows, to clear it once the store has written.
    std::optional<QString> m_shownWriteError;
};

#pragma once

#include "Models/ConfigurationList.h"
#include "Models/RunnerConfiguration.h"
#include "ViewModels/Configuration/ConfigurationSidebarItem.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class ConfigurationEditorHost;
class ConfigurationSaving;
class ConfigurationStore;

// What the configuration window's sidebar does with stored configurations as a whole: which one
// the editor edits, and renaming, duplicating, activating and deleting them. Reads the store as
// it is now; what the editor shows afterwards goes through its host.
//
// The configuration editor owns it. Main thread only; needs no display.
class ConfigurationSidebarActions
{
public:
    // All three must outlive it.
    ConfigurationSidebarActions(ConfigurationStore *store,
                                ConfigurationSaving *saving,
                                ConfigurationEditorHost *host);

    // The store's configurations in its order, and its active one, as they are now.
    ConfigurationList savedConfigurations() const;
    std::optional<QUuid> activeConfigurationID() const;
    std::optional<RunnerConfiguration> savedConfiguration(const QUuid &id) const;

    void select(const ConfigurationSidebarItem &item);
    void selectSavedConfiguration(const QUuid &id);
    // A draft takes the trimmed text as it is; a saved configuration stores the new name alone
    // ("Untitled Configuration" for a blank one) and keeps the other edits unsaved. A name with
    // control characters or over 256 characters is refused with the editor's message.
    void rename(const QString &newName);
    // Stores the editor's values under a new id and a copy name, and edits the copy.
    void duplicate();
    // Only a stored configuration whose stored destination can run becomes active.
    void makeActive(const std::optional<QUuid> &id);
    // Removes it; when it was under edit, the editor moves to the active configuration, else the
    // first stored one, else a new draft.
    void deleteConfiguration(const RunnerConfiguration &configuration);

private:
    QString uniqueCopyName(const QString &base) const;

    ConfigurationStore *m_store;
    ConfigurationSaving *m_saving;
    ConfigurationEditorHost *m_host;
};

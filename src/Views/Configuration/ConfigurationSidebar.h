#pragma once

#include "Models/RunnerConfiguration.h"
#include "ViewModels/Configuration/ConfigurationSidebarItem.h"

#include <QWidget>

#include <functional>
#include <optional>

class ConfigurationEditorModel;
class QListWidget;
class QListWidgetItem;
class QMessageBox;
class QToolButton;

// The left-hand column of the configuration window: the draft (while one is edited) and the
// saved configurations in the store's order, with new, delete and settings buttons below. The
// list's selection and the model's sidebarItem follow each other: a selection the user makes is
// applied on the next turn of the event loop (only the last of several), and whatever the model
// edits is selected in the list. Deleting always asks first.
class ConfigurationSidebar : public QWidget
{
    Q_OBJECT

public:
    ConfigurationSidebar(ConfigurationEditorModel *model,
                         std::function<void()> settingsAction,
                         QWidget *parent = nullptr);

    // The item selected in the list; none while the user emptied the selection.
    std::optional<ConfigurationSidebarItem> selection() const;

    // Asks to delete the configuration under edit (the bar's button and the Delete key); does
    // nothing for a draft or a configuration no longer stored.
    void requestDeletionOfSelected();
    // Asks to delete the given configuration (a row's context menu).
    void requestDeletion(const RunnerConfiguration &configuration);
    std::optional<RunnerConfiguration> configurationPendingDeletion() const
    {
        return m_pendingDeletion;
    }

    // Parts, by object name: "configurationList" (rows "configurationDraftRow" and
    // "configurationRow" carrying the id in their "configurationID" property),
    // "configurationNewButton", "configurationDeleteButton", "configurationSettingsButton",
    // "configurationDeleteConfirmation" (while asking).
    QListWidget *list() const { return m_list; }

    static constexpr int barHeight = 56;
    static constexpr int rowTileSize = 22;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void listSelectionChanged();
    void confirmationFinished(bool confirmed);
    QListWidgetItem *itemFor(const ConfigurationSidebarItem &item) const;

    ConfigurationEditorModel *m_model;
    QListWidget *m_list;
    QToolButton *m_delete;
    QMessageBox *m_confirmation = nullptr;
    std::optional<RunnerConfiguration> m_pendingDeletion;
    // Counts the user's selections: a queued selection applies only while it is the last one.
    quint64 m_selectionGeneration = 0;
    bool m_isRebuilding = false;
    // The model's item at the last rebuild, to tell when the editor moved on.
    std::optional<ConfigurationSidebarItem> m_lastFollowed;
};

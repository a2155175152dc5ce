#pragma once

#include "ViewModels/Settings/SettingsTabSelection.h"
#include "Views/Settings/SettingsPaneTable.h"
#include "Views/Settings/SettingsWindowModels.h"

#include <QWidget>

class SidebarSplitView;

// The settings window's content: the sidebar of the table's panes and, beside it, the selected
// pane, made anew from the current models each time it is selected.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    SettingsView(SettingsWindowModels models,
                 SettingsTabSelection *selection,
                 SettingsPaneTable panes = SettingsPaneTable::standard(),
                 QWidget *parent = nullptr);

    [[nodiscard]] QList<SidebarSection> sidebarSections() const;
    // A new pane of that id (the first pane for an unknown one).
    [[nodiscard]] QWidget *pane(const QString &id) const;
    [[nodiscard]] SidebarSplitView *splitView() const { return m_splitView; }
    // Shows the pane the selection names; the window calls it each time it comes on screen.
    void showSelectedTab();

private:
    SettingsWindowModels m_models;
    SettingsTabSelection *m_selection;
    SettingsPaneTable m_panes;
    SidebarSplitView *m_splitView;
};

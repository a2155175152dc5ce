#pragma once

#include "ViewModels/Settings/SettingsTab.h"
#include "ViewModels/Settings/SettingsTabSelection.h"
#include "Views/Settings/SettingsWindowModels.h"
#include "WidgetKit/SidebarSection.h"

#include <QWidget>

#include <functional>

class SidebarSplitView;

// The settings window's content: the sidebar of panes and, beside it, the selected pane, made
// anew from the current models each time it is selected.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    // Builds a pane that lives outside this folder (the Agents pane).
    using PaneBuilder = std::function<QWidget *(const SettingsWindowModels &models)>;

    SettingsView(SettingsWindowModels models,
                 SettingsTabSelection *selection,
                 PaneBuilder agentsPane,
                 QWidget *parent = nullptr);

    [[nodiscard]] static const QList<SidebarSection> &sidebarSections();
    [[nodiscard]] QWidget *pane(SettingsTab tab) const;
    [[nodiscard]] SidebarSplitView *splitView() const { return m_splitView; }
    // Shows the pane the selection names; the window calls it each time it comes on screen.
    void showSelectedTab();

private:
    SettingsWindowModels m_models;
    SettingsTabSelection *m_selection;
    PaneBuilder m_agentsPane;
    SidebarSplitView *m_splitView;
};

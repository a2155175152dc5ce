/*
 * Holds the models, the shared tab selection and the pane table. It builds a sidebar split view
 * whose pane factory calls the table's build, so every selection makes a fresh pane, and it writes
 * the user's choices back into the selection.
 */
#include "SettingsView.h"

#include "WidgetKit/SidebarSplitView.h"

#include <QVBoxLayout>

SettingsView::SettingsView(SettingsWindowModels models,
                           SettingsTabSelection *selection,
                           SettingsPaneTable panes,
                           QWidget *parent)
    : QWidget(parent)
    , m_models(std::move(models))
    , m_selection(selection)
    , m_panes(std::move(panes))
{
    setObjectName(QStringLiteral("settingsView"));
    // Repairs a stale selection before the split view reads it. An unknown id becomes the first
    // pane, and an empty table gives an empty id.
    if (!m_panes.contains(m_selection->pane))
        m_selection->pane = m_panes.firstPane();
    m_splitView = new SidebarSplitView(
            m_panes.sidebarSections(),
            m_selection->pane,
            [this](const QString &id) { return pane(id); },
            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitView);
    connect(m_splitView, &SidebarSplitView::selectionChanged, this, [this](const QString &id) {
        // Only ids the table knows are stored, so the selection always names an existing pane or
        // is empty.
        if (m_panes.contains(id))
            m_selection->pane = id;
    });
}

QList<SidebarSection> SettingsView::sidebarSections() const
{
    return m_panes.sidebarSections();
}

QWidget *SettingsView::pane(const QString &id) const
{
    return m_panes.build(id, m_models);
}

void SettingsView::showSelectedTab()
{
    // Pushes the stored selection into the split view, which may have drifted from it while the
    // window was hidden.
    m_splitView->setSelection(m_selection->pane);
}

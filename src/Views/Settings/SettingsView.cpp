#include "SettingsView.h"

#include "SettingsUI/SettingsSplitView.h"
#include "Views/Settings/SettingsAboutPane.h"
#include "Views/Settings/SettingsBehaviorPane.h"
#include "Views/Settings/SettingsGeneralPane.h"
#include "Views/Settings/SystemColors.h"

#include <QVBoxLayout>

namespace {

SettingsSidebarItem item(SettingsTab tab,
                         const QString &title,
                         const QString &symbol,
                         QList<QColor> colors)
{
    return SettingsSidebarItem{
            SettingsTabs::rawValue(tab), title, std::nullopt, symbol, std::move(colors)};
}

} // namespace

SettingsView::SettingsView(SettingsWindowModels models,
                           SettingsTabSelection *selection,
                           PaneBuilder agentsPane,
                           QWidget *parent)
    : QWidget(parent)
    , m_models(std::move(models))
    , m_selection(selection)
    , m_agentsPane(std::move(agentsPane))
{
    setObjectName(QStringLiteral("settingsView"));
    m_splitView = new SettingsSplitView(
            sidebarSections(),
            SettingsTabs::rawValue(m_selection->tab),
            [this](const QString &id) {
                return pane(SettingsTabs::fromRawValue(id).value_or(SettingsTab::general));
            },
            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitView);
    connect(m_splitView, &SettingsSplitView::selectionChanged, this, [this](const QString &id) {
        if (const std::optional<SettingsTab> tab = SettingsTabs::fromRawValue(id))
            m_selection->tab = *tab;
    });
}

const QList<SettingsSidebarSection> &SettingsView::sidebarSections()
{
    using namespace SystemColors;
    static const QList<SettingsSidebarSection> sections{
            {QStringLiteral("application"),
             std::nullopt,
             {item(SettingsTab::general,
                   QStringLiteral("General"),
                   QStringLiteral("gearshape.fill"),
                   {white(0.68), white(0.42)}),
              item(SettingsTab::behavior,
                   QStringLiteral("Behavior"),
                   QStringLiteral("slider.horizontal.3"),
                   {purple, indigo})}},
            {QStringLiteral("automation"),
             std::nullopt,
             {item(SettingsTab::agents,
                   QStringLiteral("Agents"),
                   QStringLiteral("terminal.fill"),
                   {blue, cyan})}},
            {QStringLiteral("product"),
             std::nullopt,
             {item(SettingsTab::about,
                   QStringLiteral("About"),
                   QStringLiteral("info.circle.fill"),
                   {white(0.55), blue})}},
    };
    return sections;
}

QWidget *SettingsView::pane(SettingsTab tab) const
{
    switch (tab) {
    case SettingsTab::general:
        return new SettingsGeneralPane(m_models);
    case SettingsTab::behavior:
        return new SettingsBehaviorPane(m_models);
    case SettingsTab::agents:
        return m_agentsPane(m_models);
    case SettingsTab::about:
        break;
    }
    return new SettingsAboutPane(m_models);
}

void SettingsView::showSelectedTab()
{
    m_splitView->setSelection(SettingsTabs::rawValue(m_selection->tab));
}

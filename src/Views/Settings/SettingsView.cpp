#include "SettingsView.h"

#include "Look/Palette.h"
#include "Views/Settings/SettingsAboutPane.h"
#include "Views/Settings/SettingsBehaviorPane.h"
#include "Views/Settings/SettingsGeneralPane.h"
#include "WidgetKit/SidebarSplitView.h"

#include <QVBoxLayout>

namespace {

SidebarItem item(SettingsTab tab, const QString &title, const QString &symbol, QList<QColor> colors)
{
    return SidebarItem{SettingsTabs::rawValue(tab), title, std::nullopt, symbol, std::move(colors)};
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
    m_splitView = new SidebarSplitView(
            sidebarSections(),
            SettingsTabs::rawValue(m_selection->tab),
            [this](const QString &id) {
                return pane(SettingsTabs::fromRawValue(id).value_or(SettingsTab::general));
            },
            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitView);
    connect(m_splitView, &SidebarSplitView::selectionChanged, this, [this](const QString &id) {
        if (const std::optional<SettingsTab> tab = SettingsTabs::fromRawValue(id))
            m_selection->tab = *tab;
    });
}

const QList<SidebarSection> &SettingsView::sidebarSections()
{
    static const QList<SidebarSection> sections{
            {QStringLiteral("application"),
             std::nullopt,
             {item(SettingsTab::general,
                   QStringLiteral("General"),
                   QStringLiteral("gearshape.fill"),
                   {Palette::white(0.68), Palette::white(0.42)}),
              item(SettingsTab::behavior,
                   QStringLiteral("Behavior"),
                   QStringLiteral("slider.horizontal.3"),
                   {Palette::systemPurple(), Palette::systemIndigo()})}},
            {QStringLiteral("automation"),
             std::nullopt,
             {item(SettingsTab::agents,
                   QStringLiteral("Agents"),
                   QStringLiteral("terminal.fill"),
                   {Palette::systemBlue(), Palette::systemCyan()})}},
            {QStringLiteral("product"),
             std::nullopt,
             {item(SettingsTab::about,
                   QStringLiteral("About"),
                   QStringLiteral("info.circle.fill"),
                   {Palette::white(0.55), Palette::systemBlue()})}},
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

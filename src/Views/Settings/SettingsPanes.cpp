// The settings window's pane table: one entry per pane, in sidebar order.

#include "Look/Palette.h"
#include "Views/Settings/SettingsAboutPane.h"
#include "Views/Settings/SettingsAgentsPane.h"
#include "Views/Settings/SettingsBehaviorPane.h"
#include "Views/Settings/SettingsGeneralPane.h"
#include "Views/Settings/SettingsPaneTable.h"

namespace {

// Fits the Builder signature for any pane type. Each call returns a new pane with no parent.
template<typename Pane>
QWidget *make(const SettingsWindowModels &models)
{
    return new Pane(models);
}

} // namespace

// The order of these calls is the sidebar order: General and Behavior under application, Agents
// under automation, About under product. All ids differ, so each call adds an entry and none
// replaces one.
SettingsPaneTable SettingsPaneTable::standard()
{
    SettingsPaneTable table;
    // Each item gives the pane id, its sidebar title, an unset optional, a symbol name and two
    // colours.
    table.set(QStringLiteral("application"),
              {QStringLiteral("general"),
               QStringLiteral("General"),
               std::nullopt,
               QStringLiteral("gearshape.fill"),
               {Palette::white(0.68), Palette::white(0.42)}},
              make<SettingsGeneralPane>);
    table.set(QStringLiteral("application"),
              {QStringLiteral("behavior"),
               QStringLiteral("Behavior"),
               std::nullopt,
               QStringLiteral("slider.horizontal.3"),
               {Palette::systemPurple(), Palette::systemIndigo()}},
              make<SettingsBehaviorPane>);
    table.set(QStringLiteral("automation"),
              {QStringLiteral("agents"),
               QStringLiteral("Agents"),
               std::nullopt,
               QStringLiteral("terminal.fill"),
               {Palette::systemBlue(), Palette::systemCyan()}},
              make<SettingsAgentsPane>);
    table.set(QStringLiteral("product"),
              {QStringLiteral("about"),
               QStringLiteral("About"),
               std::nullopt,
               QStringLiteral("info.circle.fill"),
               {Palette::white(0.55), Palette::systemBlue()}},
              make<SettingsAboutPane>);
    return table;
}

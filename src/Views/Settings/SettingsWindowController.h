#pragma once

#include "ViewModels/Settings/SettingsTabSelection.h"
#include "Views/Settings/SettingsView.h"
#include "Views/WindowControlling.h"

#include <memory>

// The one settings window of the process: built on first use, hidden rather than closed, and
// centred and brought to the front on every show, on the pane the user last chose.
class SettingsWindowController final : public WindowControlling
{
public:
    explicit SettingsWindowController(SettingsWindowModels models,
                                      SettingsPaneTable panes = SettingsPaneTable::standard());
    ~SettingsWindowController() override;

    void showWindow() override;

    [[nodiscard]] SettingsView *window() const { return m_window.get(); }
    [[nodiscard]] const SettingsTabSelection &selection() const { return *m_selection; }

private:
    std::unique_ptr<SettingsTabSelection> m_selection;
    std::unique_ptr<SettingsView> m_window;
};

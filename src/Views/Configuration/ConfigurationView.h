#pragma once

#include "Views/Configuration/ConfigurationStatusBar.h"

#include <QWidget>

class ConfigurationDetailView;
class ConfigurationEditorModel;
class ConfigurationSidebar;

// The configuration window's content: the sidebar of configurations beside the detail form.
// Return, when no editor took it, is the form's default action.
class ConfigurationView : public QWidget
{
    Q_OBJECT

public:
    ConfigurationView(ConfigurationEditorModel *model,
                      ConfigurationStatusBar::RunAction runAction,
                      ConfigurationStatusBar::StopAction stopAction,
                      std::function<void()> settingsAction,
                      QWidget *parent = nullptr);

    ConfigurationSidebar *sidebar() const { return m_sidebar; }
    ConfigurationDetailView *detail() const { return m_detail; }

    static constexpr int minimumWidth = 780;
    static constexpr int minimumHeight = 560;
    static constexpr int sidebarMinimumWidth = 208;
    static constexpr int sidebarIdealWidth = 232;
    static constexpr int sidebarMaximumWidth = 340;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ConfigurationSidebar *m_sidebar;
    ConfigurationDetailView *m_detail;
};

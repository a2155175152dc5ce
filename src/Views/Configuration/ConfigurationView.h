#pragma once

#include <QWidget>

#include <functional>

class ConfigurationDetailView;
class ConfigurationEditorModel;
class ConfigurationRunControlModel;
class ConfigurationSidebar;

// The configuration window's content: the sidebar of configurations beside the detail form.
// Return, when no editor took it, is the form's default action; every press of a mouse button
// in the window tells the editor that the user acted in it.
class ConfigurationView : public QWidget
{
    Q_OBJECT

public:
    ConfigurationView(ConfigurationEditorModel *model,
                      ConfigurationRunControlModel *runControl,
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
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ConfigurationEditorModel *m_model;
    ConfigurationSidebar *m_sidebar;
    ConfigurationDetailView *m_detail;
    bool m_keysHeldForTheUser = false;
};

#pragma once

#include "ViewModels/WindowFrameMemory.h"
#include "Views/WindowControlling.h"

#include <QObject>

#include <functional>
#include <memory>

class ConfigurationEditorModel;
class ConfigurationRunControlModel;
class ConfigurationView;
class QMenuBar;
class QWidget;
class UserDefaults;

// The one configuration window of the process and its editing model, built on first need and
// kept until the process ends: closing only hides it, so reopening shows the same editing
// state. Its place and size are kept in the user defaults under the window's autosave name.
class ConfigurationWindowController final : public QObject, public WindowControlling
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> showSettings;
        // Opens the simulator manager over the window for the editor's selected Xcode.
        std::function<void(ConfigurationEditorModel *editor, QWidget *window)> manageSimulators;
    };

    // The models are the controller's for its whole life; the run control must be over that
    // editor. The defaults may be null (nothing remembered).
    ConfigurationWindowController(std::unique_ptr<ConfigurationEditorModel> model,
                                  std::unique_ptr<ConfigurationRunControlModel> runControl,
                                  UserDefaults *defaults,
                                  Actions actions);
    ~ConfigurationWindowController() override;

    // Shows the window in front; one shown from hidden keeps no text field focused after the
    // next turn of the event loop. The model starts on the first show.
    void showWindow() override;

    // Shows the application's main menu at the top of the window, where a desktop without a
    // global menu bar lets the user reach it; Qt moves it to a global menu bar where there is one.
    // The menu bar stays its owner's; none leaves the window without one.
    void setMenuBar(QMenuBar *menuBar);

    // At quit: a name still being typed is kept, as closing the window keeps it, and what the
    // autosave still waits for is stored.
    void writePendingEdits();

    ConfigurationEditorModel *model() const { return m_model.get(); }
    ConfigurationRunControlModel *runControl() const { return m_runControl.get(); }
    ConfigurationView *window() const { return m_window.get(); }

    static QString autosaveName()
    {
        return QStringLiteral("com.dovemill.Quillstem.configurationWindow");
    }
    static constexpr int contentWidth = 960;
    static constexpr int contentHeight = 700;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a frame stored by an earlier launch was put back.
    bool restoreGeometry();

    std::unique_ptr<ConfigurationEditorModel> m_model;
    std::unique_ptr<ConfigurationRunControlModel> m_runControl;
    WindowFrameMemory m_frame;
    std::unique_ptr<ConfigurationView> m_window;
    bool m_restoredGeometry = false;
};

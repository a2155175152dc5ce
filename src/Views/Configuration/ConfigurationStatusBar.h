#pragma once

#include "Models/RunnerActivity.h"
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperation.h"
#include "ViewModels/Configuration/ConfigurationRunControlState.h"

#include <QWidget>

#include <functional>
#include <optional>

class ConfigurationEditorModel;
class ElidedText;
class QLabel;
class QPushButton;
class BusyIndicator;

// The strip along the bottom of the configuration form: the model's error in a banner, a caption
// of what is going on, and the actions on the configuration as a whole. Save for a draft;
// Duplicate, Make Active and the Run/Stop control for a saved one. It keeps no state: every
// change of the model or of the run state redraws it from the current values.
class ConfigurationStatusBar : public QWidget
{
    Q_OBJECT

public:
    using RunAction = std::function<void(const RunnerConfiguration &)>;
    using StopAction = std::function<void(const QUuid &)>;

    ConfigurationStatusBar(ConfigurationEditorModel *model,
                           RunAction runAction,
                           StopAction stopAction,
                           QWidget *parent = nullptr);

    // The run coordinator's published state, handed in by whoever observes it.
    void setRunState(const RunnerActivity &activity,
                     const std::optional<RunnerOperation> &activeOperation);

    std::optional<ConfigurationRunControlState> runControlState() const;

    // The window's default action (Return): Save Configuration while it is shown and enabled.
    bool triggerDefaultAction();

    // Parts, by object name: "configurationErrorBanner", "configurationErrorMessage",
    // "configurationStatusCaption", "configurationLoadingIndicator",
    // "configurationSaveButton", "configurationDuplicateButton",
    // "configurationMakeActiveButton", "configurationRunButton".

    static constexpr int rowHeight = 56;
    static constexpr int horizontalInset = 18;
    static constexpr int itemSpacing = 10;

private:
    void refresh();
    void run();
    void runOrStop();

    ConfigurationEditorModel *m_model;
    RunAction m_runAction;
    StopAction m_stopAction;
    RunnerActivity m_activity = RunnerActivity::idle();
    std::optional<RunnerOperation> m_activeOperation;

    QWidget *m_banner;
    QLabel *m_errorMessage;
    QWidget *m_bannerDivider;
    BusyIndicator *m_loading;
    ElidedText *m_caption;
    QPushButton *m_save;
    QPushButton *m_duplicate;
    QPushButton *m_makeActive;
    QPushButton *m_run;
};

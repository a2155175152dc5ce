#pragma once

#include <QWidget>

class ConfigurationEditorModel;
class ConfigurationRunControlModel;
class ElidedText;
class QLabel;
class QPushButton;
class BusyIndicator;

// The strip along the bottom of the configuration form: the model's error in a banner, a caption
// of what is going on, and the actions on the configuration as a whole. Save for a draft;
// Duplicate, Make Active and the Run/Stop control for a saved one. It keeps no state: every
// change of either model redraws it from the current values, and the run control model decides
// what the Run/Stop button shows and does.
class ConfigurationStatusBar : public QWidget
{
    Q_OBJECT

public:
    // Both models must outlive the bar.
    ConfigurationStatusBar(ConfigurationEditorModel *model,
                           ConfigurationRunControlModel *runControl,
                           QWidget *parent = nullptr);

    // The window's default action (Return), as the editor decides it: whether it had one.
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

    ConfigurationEditorModel *m_model;
    ConfigurationRunControlModel *m_runControl;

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

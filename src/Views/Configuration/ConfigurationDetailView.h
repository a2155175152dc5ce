#pragma once

#include <QWidget>

class ConfigurationDetailHeader;
class ConfigurationDisclosureSection;
class ConfigurationEditorModel;
class ConfigurationRunControlModel;
class ConfigurationStatusBar;
class ConfigurationIconTile;
class ConfigurationToggleRow;
class ElidedText;
class MultilineEntryField;
class QComboBox;
class QLabel;
class QPushButton;

// The right-hand column of the configuration window: the header pinned above a scrolling form of
// three cards (the project, the run target, the options) and the status bar pinned below. The
// form keeps no editing state: each control shows a published value of the model and writes it
// back, or calls one of the model's operations, only when the user acts on it.
class ConfigurationDetailView : public QWidget
{
    Q_OBJECT

public:
    ConfigurationDetailView(ConfigurationEditorModel *model,
                            ConfigurationRunControlModel *runControl,
                            QWidget *parent = nullptr);

    ConfigurationDetailHeader *header() const { return m_header; }
    ConfigurationStatusBar *statusBar() const { return m_statusBar; }

    static constexpr int formSpacing = 18;
    static constexpr int formHorizontalPadding = 22;
    static constexpr int formVerticalPadding = 20;

Q_SIGNALS:
    // "Manage…" was clicked: the simulator manager opens for the selected Xcode.
    void manageSimulatorsRequested();

private:
    QWidget *projectCard();
    QWidget *runCard();
    QWidget *optionsCard();
    void refresh();

    ConfigurationEditorModel *m_model;
    QWidget *m_form;
    ConfigurationDetailHeader *m_header;
    ConfigurationStatusBar *m_statusBar;

    ConfigurationIconTile *m_projectTile = nullptr;
    ElidedText *m_projectName = nullptr;
    QLabel *m_projectPath = nullptr;
    QWidget *m_containerRow = nullptr;
    QWidget *m_containerDivider = nullptr;
    QComboBox *m_containerMenu = nullptr;
    QComboBox *m_schemeMenu = nullptr;
    QComboBox *m_destinationMenu = nullptr;
    QPushButton *m_manage = nullptr;
    QComboBox *m_buildConfigurationMenu = nullptr;
    ElidedText *m_runCaption = nullptr;
    ConfigurationDisclosureSection *m_launchSection = nullptr;
    ConfigurationDisclosureSection *m_signingSection = nullptr;
    ConfigurationToggleRow *m_inheritToggle = nullptr;
    ConfigurationToggleRow *m_uninstallToggle = nullptr;
    MultilineEntryField *m_arguments = nullptr;
    MultilineEntryField *m_environment = nullptr;
    ConfigurationToggleRow *m_provisioningToggle = nullptr;
    QComboBox *m_xcodeMenu = nullptr;
    QLabel *m_developerDirectory = nullptr;
};

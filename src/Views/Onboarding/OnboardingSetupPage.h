#pragma once

#include <QWidget>

class ConfigurationEditorModel;
class ConfigurationIconTile;
class ElidedText;
class OnboardingXcodeCard;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class BusyIndicator;

// The walkthrough's form for the first saved configuration: the project, then its name, scheme,
// destination and build configuration, the Xcode to build with, and a note on project trust. It
// is a view over onboarding's own editing model: every control shows the model's state and every
// choice goes through the model's operations, so discovery, validation and saving behave as in
// the configuration window. It saves nothing itself: the footer's "Save & Continue" does.
class OnboardingSetupPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingSetupPage(ConfigurationEditorModel *model, QWidget *parent = nullptr);

    ConfigurationEditorModel *model() const { return m_model; }

    static constexpr int columnWidth = 650;
    static constexpr int controlWidth = 255;

private:
    QWidget *header();
    QWidget *projectCard();
    QWidget *detailsCard();
    QWidget *errorBox();
    QWidget *trustNote();
    void refresh();

    ConfigurationEditorModel *m_model;

    BusyIndicator *m_loading = nullptr;
    QWidget *m_chooseProjectRow = nullptr;
    QWidget *m_containerRow = nullptr;
    ConfigurationIconTile *m_containerTile = nullptr;
    ElidedText *m_containerName = nullptr;
    ElidedText *m_containerPath = nullptr;
    QWidget *m_detectedDivider = nullptr;
    QWidget *m_detectedRow = nullptr;
    QComboBox *m_detectedMenu = nullptr;
    QWidget *m_details = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_schemeMenu = nullptr;
    QComboBox *m_destinationMenu = nullptr;
    QComboBox *m_buildConfigurationMenu = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    OnboardingXcodeCard *m_xcodeCard = nullptr;
    QWidget *m_column = nullptr;
};

#pragma once

#include "Views/Form/ConfigurationCard.h"

class ConfigurationEditorModel;
class ElidedText;
class QComboBox;
class QLabel;
class QPushButton;

// The setup page's toolchain card: the Xcode installation the configuration builds with, chosen
// from those found or from another location, and what shows while they are being looked for.
class OnboardingXcodeCard final : public ConfigurationCard
{
    Q_OBJECT

public:
    // The model must outlive the card.
    explicit OnboardingXcodeCard(ConfigurationEditorModel *model, QWidget *parent = nullptr);

    // Shows the model's installations and selection.
    void refresh();

private:
    ConfigurationEditorModel *m_model;
    ElidedText *m_caption = nullptr;
    QComboBox *m_menu = nullptr;
    QPushButton *m_other = nullptr;
    QLabel *m_looking = nullptr;
    QPushButton *m_choose = nullptr;
};

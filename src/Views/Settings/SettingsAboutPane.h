#pragma once

#include "Views/Settings/SettingsWindowModels.h"

#include <QWidget>

class QPushButton;
class SettingsNoticeCard;
class SettingsStatusFooter;
class SettingsToggleRow;

// Who this copy is, its software updates, the website and support e-mail, replaying onboarding
// and the libraries it is made of.
class SettingsAboutPane : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsAboutPane(const SettingsWindowModels &models, QWidget *parent = nullptr);

    // Where "Visit Website" leads.
    static const QUrl websiteURL;

private:
    QWidget *identityBlock();
    QWidget *updatesSection();
    QWidget *supportSection();
    QWidget *gettingStartedSection();
    QWidget *acknowledgmentsSection();
    void showUpdateSettings();

    SettingsWindowModels m_models;
    SettingsToggleRow *m_checksRow = nullptr;
    SettingsToggleRow *m_downloadsRow = nullptr;
    QPushButton *m_checkButton = nullptr;
    SettingsStatusFooter *m_footer = nullptr;
};

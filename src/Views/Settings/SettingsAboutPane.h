#pragma once

#include "Views/Settings/SettingsWindowModels.h"

#include <QWidget>

class QPushButton;
class NoticeCard;
class StatusFooter;
class ToggleRow;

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
    ToggleRow *m_checksRow = nullptr;
    ToggleRow *m_downloadsRow = nullptr;
    QPushButton *m_checkButton = nullptr;
    StatusFooter *m_footer = nullptr;
};

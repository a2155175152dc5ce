#pragma once

#include "Views/Settings/SettingsConfirmation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CommandLineToolSettingsModel;
class QPushButton;
class PreferenceSettingsModel;
class BusyIndicator;
class CardDivider;
class CardMessage;
class CardSubRow;
class StatusPill;

// The Command Line Tool section of the Agents pane: the managed launcher's state, its notes and
// errors, and the buttons that install, update, replace and remove it. Everything is redrawn
// from what the launcher model and the preferences publish; a different item at the launcher's
// place is replaced only after the user confirms.
class SettingsLauncherSection : public QWidget
{
    Q_OBJECT

public:
    SettingsLauncherSection(CommandLineToolSettingsModel *settings,
                            PreferenceSettingsModel *preferences,
                            SettingsConfirmation::Ask confirm,
                            QWidget *parent = nullptr);

private:
    void redraw();
    void pressMainButton();

    QPointer<CommandLineToolSettingsModel> m_settings;
    QPointer<PreferenceSettingsModel> m_preferences;
    SettingsConfirmation::Ask m_confirm;
    StatusPill *m_pill = nullptr;
    QList<CardDivider *> m_messageDividers;
    QList<CardMessage *> m_messages;
    CardSubRow *m_actionRow = nullptr;
    BusyIndicator *m_busy = nullptr;
    QPushButton *m_uninstall = nullptr;
    QPushButton *m_mainButton = nullptr;
};

#pragma once

#include "Services/RunProgressPresentation.h"

#include <QObject>
#include <QPointer>

class QuillstemPreferences;

// The user's preferences as the settings panes show and change them: each value a pane reads,
// its setter and its change notice. Changes made anywhere in the process (a command, another
// pane) arrive here as they arrive at the preferences. Once the preferences are gone it shows
// their defaults and changes nothing.
class PreferenceSettingsModel : public QObject
{
    Q_OBJECT

public:
    explicit PreferenceSettingsModel(QuillstemPreferences *preferences, QObject *parent = nullptr);

    bool isAvailable() const;
    bool allowsCommandLineControl() const;
    RunProgressPresentation runProgressPresentation() const;
    bool showsBuildWarningsInRunProgress() const;
    bool failureNotificationsEnabled() const;
    bool showsDockIcon() const;

    // Each publishes first and writes only a changed value.
    void setAllowsCommandLineControl(bool allows);
    void setRunProgressPresentation(RunProgressPresentation presentation);
    void setShowsBuildWarningsInRunProgress(bool shows);
    void setFailureNotificationsEnabled(bool enabled);
    void setShowsDockIcon(bool shows);

Q_SIGNALS:
    void allowsCommandLineControlChanged();
    // The presentation or whether warnings show in it.
    void runProgressChanged();
    void failureNotificationsEnabledChanged();
    void showsDockIconChanged();

private:
    QPointer<QuillstemPreferences> m_preferences;
};

#pragma once

#include "Services/RunProgressPresentation.h"

#include <QObject>
#include <QPointer>
#include <QString>

class UserDefaults;

// The user's settings as observable properties over the user defaults, under the keys below.
// Nothing is written until the user changes a setting, so an absent key keeps meaning "the
// default". A write to one of these keys by anyone else in the process (a settings row, a
// command) is read back at once and published like a change made here.
class QuillstemPreferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool allowsCommandLineControl READ allowsCommandLineControl WRITE
                       setAllowsCommandLineControl NOTIFY allowsCommandLineControlChanged)
    Q_PROPERTY(RunProgressPresentation runProgressPresentation READ runProgressPresentation WRITE
                       setRunProgressPresentation NOTIFY runProgressPresentationChanged)
    Q_PROPERTY(bool showsBuildWarningsInRunProgress READ showsBuildWarningsInRunProgress WRITE
                       setShowsBuildWarningsInRunProgress NOTIFY
                               showsBuildWarningsInRunProgressChanged)
    Q_PROPERTY(bool failureNotificationsEnabled READ failureNotificationsEnabled WRITE
                       setFailureNotificationsEnabled NOTIFY failureNotificationsEnabledChanged)
    Q_PROPERTY(bool showsDockIcon READ showsDockIcon WRITE setShowsDockIcon NOTIFY
                       showsDockIconChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding NOTIFY
                       hasCompletedOnboardingChanged)

public:
    static const QString allowsCommandLineControlKey; // "settings.allowsCommandLineControl"
    static const QString runProgressPresentationKey; // "settings.runProgressPresentation"
    static const QString
            showsBuildWarningsInRunProgressKey; // "settings.runProgressShowsBuildWarnings"
    static const QString failureNotificationsEnabledKey; // "settings.failureNotificationsEnabled"
    static const QString showsDockIconKey; // "settings.showsDockIcon"
    static const QString hasCompletedOnboardingKey; // "onboarding.hasCompleted"

    // Reads the six values once; writes nothing.
    explicit QuillstemPreferences(UserDefaults *defaults, QObject *parent = nullptr);

    bool allowsCommandLineControl() const { return m_allowsCommandLineControl; }
    RunProgressPresentation runProgressPresentation() const { return m_runProgressPresentation; }
    bool showsBuildWarningsInRunProgress() const { return m_showsBuildWarningsInRunProgress; }
    bool failureNotificationsEnabled() const { return m_failureNotificationsEnabled; }
    bool showsDockIcon() const { return m_showsDockIcon; }
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }

    // Each setter does nothing when the value equals the one in memory; otherwise it publishes
    // the new value first and then writes it.
    void setAllowsCommandLineControl(bool allows);
    void setRunProgressPresentation(RunProgressPresentation presentation);
    void setShowsBuildWarningsInRunProgress(bool shows);
    void setFailureNotificationsEnabled(bool enabled);
    void setShowsDockIcon(bool shows);
    // Set once; nothing here sets it back.
    void markOnboardingCompleted();

Q_SIGNALS:
    void allowsCommandLineControlChanged(bool allows);
    void runProgressPresentationChanged(RunProgressPresentation presentation);
    void showsBuildWarningsInRunProgressChanged(bool shows);
    void failureNotificationsEnabledChanged(bool enabled);
    void showsDockIconChanged(bool shows);
    void hasCompletedOnboardingChanged(bool completed);

private:
    void readStoredValue(const QString &key);
    void publishBool(bool &field, bool value, void (QuillstemPreferences::*signal)(bool));
    void setBool(bool &field,
                 bool value,
                 void (QuillstemPreferences::*signal)(bool),
                 const QString &key);

    QPointer<UserDefaults> m_defaults;
    bool m_allowsCommandLineControl = true;
    RunProgressPresentation m_runProgressPresentation = RunProgressPresentation::always;
    bool m_showsBuildWarningsInRunProgress = true;
    bool m_failureNotificationsEnabled = true;
    bool m_showsDockIcon = false;
    bool m_hasCompletedOnboarding = false;
};

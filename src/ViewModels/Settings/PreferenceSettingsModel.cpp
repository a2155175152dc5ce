/*
 * Wraps a guarded pointer to the preferences. Each getter forwards to them, or returns a fixed
 * default once they are destroyed. Each setter forwards or does nothing, and the constructor
 * relays their change signals as this model's own.
 */
#include "ViewModels/Settings/PreferenceSettingsModel.h"

#include "Services/QuillstemPreferences.h"

PreferenceSettingsModel::PreferenceSettingsModel(QuillstemPreferences *preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    // Without preferences no signals are connected, and every getter returns its default.
    if (!preferences)
        return;
    connect(preferences,
            &QuillstemPreferences::allowsCommandLineControlChanged,
            this,
            &PreferenceSettingsModel::allowsCommandLineControlChanged);
    // The presentation and the warnings flag both feed the single runProgressChanged, so a pane
    // re-reads both values after either change.
    connect(preferences,
            &QuillstemPreferences::runProgressPresentationChanged,
            this,
            &PreferenceSettingsModel::runProgressChanged);
    connect(preferences,
            &QuillstemPreferences::showsBuildWarningsInRunProgressChanged,
            this,
            &PreferenceSettingsModel::runProgressChanged);
    connect(preferences,
            &QuillstemPreferences::failureNotificationsEnabledChanged,
            this,
            &PreferenceSettingsModel::failureNotificationsEnabledChanged);
    connect(preferences,
            &QuillstemPreferences::showsDockIconChanged,
            this,
            &PreferenceSettingsModel::showsDockIconChanged);
}

bool PreferenceSettingsModel::isAvailable() const
{
    // The guarded pointer reads as null once the preferences are destroyed, so availability can
    // drop after construction.
    return m_preferences;
}

bool PreferenceSettingsModel::allowsCommandLineControl() const
{
    // When the preferences are gone, command-line control, build warnings and failure
    // notifications read as on, and the presentation reads as always.
    return !m_preferences || m_preferences->allowsCommandLineControl();
}

RunProgressPresentation PreferenceSettingsModel::runProgressPresentation() const
{
    return m_preferences ? m_preferences->runProgressPresentation()
                         : RunProgressPresentation::always;
}

bool PreferenceSettingsModel::showsBuildWarningsInRunProgress() const
{
    return !m_preferences || m_preferences->showsBuildWarningsInRunProgress();
}

bool PreferenceSettingsModel::failureNotificationsEnabled() const
{
    return !m_preferences || m_preferences->failureNotificationsEnabled();
}

bool PreferenceSettingsModel::showsDockIcon() const
{
    // Here the default is off: the conjunction yields false without preferences, unlike the
    // getters above.
    return m_preferences && m_preferences->showsDockIcon();
}

void PreferenceSettingsModel::setAllowsCommandLineControl(bool allows)
{
    if (m_preferences)
        m_preferences->setAllowsCommandLineControl(allows);
}

void PreferenceSettingsModel::setRunProgressPresentation(RunProgressPresentation presentation)
{
    if (m_preferences)
        m_preferences->setRunProgressPresentation(presentation);
}

void PreferenceSettingsModel::setShowsBuildWarningsInRunProgress(bool shows)
{
    if (m_preferences)
        m_preferences->setShowsBuildWarningsInRunProgress(shows);
}

void PreferenceSettingsModel::setFailureNotificationsEnabled(bool enabled)
{
    if (m_preferences)
        m_preferences->setFailureNotificationsEnabled(enabled);
}

void PreferenceSettingsModel::setShowsDockIcon(bool shows)
{
    if (m_preferences)
        m_preferences->setShowsDockIcon(shows);
}

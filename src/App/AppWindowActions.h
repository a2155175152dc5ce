#pragma once

#include <functional>

class AppWindowHost;
class ConfigurationStore;
class QuillstemPreferences;

// What the user's window actions do, and where the onboarding walkthrough stands in for the
// configuration window: on a first launch with nothing set up, and whenever the configuration
// window is asked for before onboarding was completed with nothing configured. The windows come
// from the host, built the first time one is shown. Main thread only.
class AppWindowActions
{
public:
    struct Collaborators
    {
        AppWindowHost *windows = nullptr;
        QuillstemPreferences *preferences = nullptr;
        ConfigurationStore *configurationStore = nullptr;
        // Brings the application forward; none does nothing.
        std::function<void()> activateApplication;
    };

    explicit AppWindowActions(Collaborators collaborators);

    // The configuration window, or the walkthrough in its place (which comes forward itself).
    void showConfigurationWindow();
    void showSettingsWindow();
    void showLogWindow();
    // Shows the walkthrough again from its start.
    void replayOnboarding();
    // Records onboarding as completed and shows the configuration window.
    void completeOnboarding();

    // At start: the walkthrough when onboarding was never completed and nothing is configured.
    // Configurations an earlier version set up without recording onboarding complete it
    // silently.
    void offerOnboarding();
    // At quit: the edits the configuration editor's autosave still waits for are written, and a
    // name still being typed is kept. Only a window already built can hold any.
    void writePendingEdits();

private:
    bool onboardingStandsIn() const;
    void activateApplication() const;

    Collaborators m_collaborators;
};

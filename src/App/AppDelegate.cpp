#include "AppDelegate.h"

#include "App/AppCoordinator.h"
#include "App/StatusItemController.h"
#include "Platform/CrashReportingClient.h"
#include "Services/QuillstemPreferences.h"

AppDelegate::AppDelegate(QuillstemPreferences *preferences,
                         ApplicationPresenceController applicationPresenceController,
                         AppEnvironment environment,
                         QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_applicationPresenceController(std::move(applicationPresenceController))
    , m_environment(std::move(environment))
{ }

AppDelegate::~AppDelegate() = default;

void AppDelegate::applyLaunchPresence(const QuillstemPreferences &preferences,
                                      const ApplicationPresenceController &presence)
{
    const ActivationPolicy wanted
            = preferences.showsDockIcon() ? ActivationPolicy::regular : ActivationPolicy::accessory;
    if (presence.activationPolicyProvider() == wanted)
        return;
    if (presence.activationPolicySetter(wanted))
        return;
    if (presence.activationPolicyProvider() != ActivationPolicy::accessory) {
        // Whatever this answers, the entry goes on.
        [[maybe_unused]] const bool accepted
                = presence.activationPolicySetter(ActivationPolicy::accessory);
    }
}

void AppDelegate::applicationDidFinishLaunching(const QProcessEnvironment &environment,
                                                const QStringList &arguments)
{
    if (m_coordinator)
        return;
    // A test host gets the event loop and nothing else: no reporting, no status item, no socket.
    if (environment.contains(QStringLiteral("XCTestConfigurationFilePath")))
        return;
    CrashReportingClient::start();
    m_coordinator = std::make_unique<AppCoordinator>(
            m_preferences, m_applicationPresenceController, m_environment);
    const bool showOnboardingIfNeeded
            = !arguments.contains(QStringLiteral("--quillstem-cli-launch"));
    m_coordinator->start(showOnboardingIfNeeded);
}

void AppDelegate::applicationWillTerminate()
{
    if (m_coordinator)
        m_coordinator->stop();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows && m_coordinator)
        m_coordinator->showConfigurationWindow();
    return false;
}

std::optional<RunnerMenuController::BuiltMenu> AppDelegate::applicationDockMenu() const
{
    if (!m_coordinator || !m_coordinator->statusItemController())
        return std::nullopt;
    return m_coordinator->statusItemController()->menuController()->makeMenu(true);
}

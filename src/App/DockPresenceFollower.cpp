/*
 * Drives the application's activation policy from the showsDockIcon preference: start() subscribes
 * and applies the current value, deliver() drops repeats of the last delivered value, and apply()
 * calls the setter only when the policy differs. When the setter refuses, the real policy is
 * written back to the preference and the refusal is logged.
 */
#include "DockPresenceFollower.h"

#include "Platform/SystemLog.h"
#include "Services/QuillstemPreferences.h"

DockPresenceFollower::DockPresenceFollower(QuillstemPreferences *preferences,
                                           ApplicationPresenceController controller,
                                           QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_controller(std::move(controller))
{ }

void DockPresenceFollower::start()
{
    if (m_isStarted)
        return;
    m_isStarted = true;
    connect(m_preferences,
            &QuillstemPreferences::showsDockIconChanged,
            this,
            &DockPresenceFollower::deliver);
    deliver(m_preferences->showsDockIcon());
}

void DockPresenceFollower::deliver(bool showsDockIcon)
{
    // m_delivered starts empty, so the first value always passes; after that, consecutive equal
    // values stop here.
    if (m_delivered == showsDockIcon)
        return;
    m_delivered = showsDockIcon;
    apply(showsDockIcon);
}

void DockPresenceFollower::apply(bool showsDockIcon)
{
    const ActivationPolicy wanted
            = showsDockIcon ? ActivationPolicy::regular : ActivationPolicy::accessory;
    // Already in the wanted policy, so there is nothing to set and nothing to log.
    if (m_controller.activationPolicyProvider() == wanted)
        return;
    if (m_controller.activationPolicySetter(wanted))
        return;
    // Refused: the preference follows what the application really shows.
    const bool reallyShows = m_controller.activationPolicyProvider() == ActivationPolicy::regular;
    if (reallyShows != showsDockIcon)
        m_preferences->setShowsDockIcon(reallyShows);
    SystemLog::write(QStringLiteral("Quillstem could not update its Dock presence."));
}

#pragma once

// What the desktop's notification service says about our permission to post.
enum class UserNotificationAuthorizationStatus {
    notDetermined, // the user has not been asked
    denied,
    authorized,
    provisional, // delivered quietly without asking
    ephemeral, // for the time being
    unavailable, // no notification service answers on this desktop
};

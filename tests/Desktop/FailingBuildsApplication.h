#pragma once

#include "App/AppCoordinator.h"
#include "AppShell/AppShellFixture.h"
#include "Services/ConfigurationStore.h"

#include <QString>

#include <memory>

namespace QuillstemTest {

// The application with its real windows over the shell fixture's fakes: onboarding done, every
// build failing with a compiler error. `fill` completes the environment (a trust question of its
// own); the application is then started with one saved and active configuration, "App".
template<typename Fill>
AppCoordinator *startWithFailingBuilds(AppShellFixture &fixture, Fill fill)
{
    fixture.preferences.markOnboardingCompleted();
    fixture.build->result = std::unexpected(
            buildExit(65, QStringLiteral("error: cannot find 'items' in scope\n")));
    AppEnvironment environment = fixture.environment();
    environment.windows = AppWindowTable::standard();
    fill(environment);
    fixture.coordinator = std::make_unique<AppCoordinator>(
            &fixture.preferences, fixture.presence.controller(), std::move(environment));
    AppShellFixture::start(fixture.coordinator.get(), true);
    fixture.coordinator->configurationStore()->save(ConfigurationFixtures::configuration("App"),
                                                    true);
    return fixture.coordinator.get();
}

} // namespace QuillstemTest

/*
 * Supplies each window the application coordinator asks for, making a new object on every call.
 * Each make method here ignores its parameters and returns an object whose overrides all do
 * nothing, so showing, replaying, presenting, updating or dismissing leaves no trace. Every make
 * method is virtual, so a subclass can return other windows through the same interfaces without
 * changing the callers.
 */
#include "AppWindowFactory.h"

#include "Views/Configuration/ConfigurationWindowControlling.h"
#include "Views/Log/LogWindowControlling.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"
#include "Views/Progress/RunProgressPresenting.h"
#include "Views/Settings/SettingsWindowControlling.h"

namespace {

// Stand-ins for the windows this build does not have yet: showing one does nothing.
class AbsentConfigurationWindow final : public ConfigurationWindowControlling
{
public:
    void showWindow() override { }
};

class AbsentOnboardingWindow final : public OnboardingWindowControlling
{
public:
    void showWindow() override { }
    void replay() override { }
};

class AbsentSettingsWindow final : public SettingsWindowControlling
{
public:
    void showWindow() override { }
};

class AbsentLogWindow final : public LogWindowControlling
{
public:
    void showWindow() override { }
};

class AbsentProgressPanel final : public RunProgressPresenting
{
public:
    // present, update and dismiss are all empty, so a router given two of these panels shows no
    // progress.
    void present(const RunnerOperationContext &) override { }
    void update(const QUuid &,
                const RunnerActivity &,
                std::optional<qint32>,
                const std::optional<QString> &) override
    { }
    void dismiss() override { }
};

} // namespace

AppWindowFactory::~AppWindowFactory() = default;

std::unique_ptr<ConfigurationWindowControlling> AppWindowFactory::makeConfigurationWindow(
        ConfigurationWindowParameters)
{
    // The parameters are taken by value and unnamed, so their callbacks are destroyed when this
    // returns.
    return std::make_unique<AbsentConfigurationWindow>();
}

std::unique_ptr<OnboardingWindowControlling> AppWindowFactory::makeOnboardingWindow(
        OnboardingWindowParameters)
{
    return std::make_unique<AbsentOnboardingWindow>();
}

std::unique_ptr<SettingsWindowControlling> AppWindowFactory::makeSettingsWindow(
        SettingsWindowParameters)
{
    return std::make_unique<AbsentSettingsWindow>();
}

std::unique_ptr<LogWindowControlling> AppWindowFactory::makeLogWindow(LogWindowParameters)
{
    return std::make_unique<AbsentLogWindow>();
}

std::unique_ptr<RunProgressPresenting> AppWindowFactory::makeRunProgressWindow(
        RunProgressWindowParameters)
{
    // Both progress methods return the same panel type, each call a separate instance.
    return std::make_unique<AbsentProgressPanel>();
}

std::unique_ptr<RunProgressPresenting> AppWindowFactory::makeCommandLineRunProgressWindow(
        CommandLineRunProgressWindowParameters)
{
    return std::make_unique<AbsentProgressPanel>();
}

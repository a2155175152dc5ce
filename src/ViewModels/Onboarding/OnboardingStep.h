#pragma once

#include <QList>
#include <QString>

#include <optional>

// The pages of the walkthrough, in the order they come. The raw value is the page's place; the
// first three are the ones the footer's progress dots count.
enum class OnboardingStep {
    welcome = 0,
    workflow = 1,
    setup = 2,
    // Reached only by saving the first configuration.
    ready = 3,
    // Reached by skipping, or by closing the window before the end.
    menuBarReminder = 4,
};

namespace OnboardingSteps {

[[nodiscard]] int rawValue(OnboardingStep step);
// None for anything but 0 to 4.
[[nodiscard]] std::optional<OnboardingStep> fromRawValue(int rawValue);
[[nodiscard]] const QList<OnboardingStep> &all();

// Where Continue and Back lead: welcome ⇄ workflow ⇄ setup. The other steps stay where they are.
[[nodiscard]] OnboardingStep forward(OnboardingStep step);
[[nodiscard]] OnboardingStep back(OnboardingStep step);

// Stable names for object names and test tags: "welcome", "workflow", …
[[nodiscard]] QString name(OnboardingStep step);

} // namespace OnboardingSteps

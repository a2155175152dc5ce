#pragma once

#include "Models/ActionOrigin.h"

#include <QList>
#include <QString>

#include <optional>

// A modal alert as the core describes it; the application's presenter turns it into a window
// (the core has no widgets) and answers with the button that closed it.
struct ModalAlert
{
    enum class Style { informational, warning, critical };

    struct Button
    {
        QString title;
        // "\r" for the Return key; empty for none. A button titled "Cancel" also answers the
        // Escape key.
        QString keyEquivalent;

        bool operator==(const Button &) const = default;
    };

    Style style = Style::warning;
    QString messageText;
    QString informativeText;
    // In the order they answer firstButton, secondButton, ...; the first is the default.
    QList<Button> buttons;
    // The title of a checkbox under the text ("Don’t ask again"); none when absent.
    std::optional<QString> suppressionButtonTitle;
    // What the alert answers: a question that comes from a global shortcut leaves the keyboard
    // where the user types until it is clicked.
    ActionOrigin askedFrom = ActionOrigin::ourWindow;

    bool operator==(const ModalAlert &) const = default;
};

// How a modal alert closed.
struct ModalAlertResponse
{
    // The response codes of the buttons, in button order.
    static constexpr int firstButton = 1000;
    static constexpr int secondButton = 1001;
    static constexpr int thirdButton = 1002;

    int code = secondButton;
    // The suppression checkbox was ticked when the alert closed.
    bool suppressionButtonChecked = false;

    bool operator==(const ModalAlertResponse &) const = default;
};

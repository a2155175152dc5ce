#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// When the run-progress panels open by themselves. Stored as the case name.
enum class RunProgressPresentation {
    always, // a panel opens when an operation begins
    failureOnly, // a panel opens only when an operation fails
    never, // no panel opens by itself; status and logs stay available
};

QString toWireText(RunProgressPresentation presentation);
// Exactly the three case names, letter case included; nullopt for any other text.
std::optional<RunProgressPresentation> parseRunProgressPresentation(QStringView text);
// In the order the settings window offers them.
QList<RunProgressPresentation> allRunProgressPresentations();

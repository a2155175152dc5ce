#pragma once

#include <QString>

#include <functional>

class QWidget;

// An alert that asks before something the user owns is replaced or removed: "Cancel" and one
// destructive button.
struct SettingsConfirmation
{
    QString title;
    QString message;
    QString destructiveTitle;

    // True when the user chose the destructive button. Tests hand in their own answer.
    using Ask = std::function<bool(QWidget *parent, const SettingsConfirmation &confirmation)>;

    // A modal message box on the parent's window, its texts plain.
    static bool askWithMessageBox(QWidget *parent, const SettingsConfirmation &confirmation);
};

/*
 * Asks in a modal warning box whether to go ahead with a destructive step. There are two buttons,
 * a destructive one and Cancel, and Cancel is both the default and the Escape answer.
 */
#include "SettingsConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

bool SettingsConfirmation::askWithMessageBox(QWidget *parent,
                                             const SettingsConfirmation &confirmation)
{
    QMessageBox box(parent ? parent->window() : nullptr);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(confirmation.title);
    box.setInformativeText(confirmation.message);
    QPushButton *destructive
            = box.addButton(confirmation.destructiveTitle, QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Only a click on the destructive button counts. Cancel, Escape or closing the box gives
    // false.
    return box.clickedButton() == destructive;
}

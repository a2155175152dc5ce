/*
 * Asks the user to choose among a list of options in a modal message box. There is one button per
 * option, in the list's order, and a Cancel button last. The clicked button is mapped back to its
 * position in the list.
 */
#include "SettingsChoice.h"

#include <QMessageBox>
#include <QPushButton>

std::optional<qsizetype> SettingsChoice::askWithMessageBox(QWidget *parent,
                                                           const SettingsChoice &choice)
{
    // The box is parented to the top-level window of the given widget, or to nothing when there is
    // no parent.
    QMessageBox box(parent ? parent->window() : nullptr);
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(choice.title);
    box.setText(choice.title);
    box.setInformativeText(choice.message);
    // Buttons are kept in option order, so a clicked button's index is the option's index.
    // Disabled options are still shown.
    QList<QPushButton *> buttons;
    for (const Option &option : choice.options) {
        QPushButton *button = box.addButton(option.title, QMessageBox::AcceptRole);
        button->setEnabled(option.isEnabled);
        buttons.append(button);
    }
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Cancel, Escape and closing the box all give a button outside the list, so indexOf returns -1
    // and the result is empty. With options A and B, clicking B gives 1.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    if (chosen < 0)
        return std::nullopt;
    return chosen;
}

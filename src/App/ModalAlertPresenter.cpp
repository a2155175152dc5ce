#include "ModalAlertPresenter.h"

#include "App/KeyboardSummons.h"
#include "App/X11DesktopKeyboard.h"
#include "WidgetKit/KeyboardRouter.h"
#include "WidgetKit/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

QMessageBox::Icon icon(ModalAlert::Style style)
{
    switch (style) {
    case ModalAlert::Style::informational:
        return QMessageBox::Information;
    case ModalAlert::Style::warning:
        return QMessageBox::Warning;
    case ModalAlert::Style::critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

} // namespace

namespace ModalAlertPresenter {

ModalAlertResponse present(const ModalAlert &alert)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("modalAlert"));
    box.setIcon(icon(alert.style));
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);

    QList<QAbstractButton *> buttons;
    QAbstractButton *cancel = nullptr;
    for (qsizetype index = 0; index < alert.buttons.size(); ++index) {
        const ModalAlert::Button &button = alert.buttons.at(index);
        const bool isCancel = button.title == QLatin1String("Cancel");
        const QMessageBox::ButtonRole role = index == 0 ? QMessageBox::AcceptRole
                : isCancel                              ? QMessageBox::RejectRole
                                                        : QMessageBox::ActionRole;
        QPushButton *added = box.addButton(button.title, role);
        if (button.keyEquivalent == QLatin1String("\r") || (index == 0 && !box.defaultButton()))
            box.setDefaultButton(added);
        if (isCancel)
            cancel = added;
        buttons.append(added);
    }
    if (cancel)
        box.setEscapeButton(cancel);

    QCheckBox *suppression = nullptr;
    if (alert.suppressionButtonTitle) {
        suppression = new QCheckBox(*alert.suppressionButtonTitle, &box);
        box.setCheckBox(suppression);
    }

    // Asked from a window of ours (Try Again, Run) or the status item, the alert answers what
    // the user did there and takes the keyboard. Asked by a global shortcut, it comes wherever
    // the user types, often between two keys meant for there: a Space or a Return would run the
    // project's code unasked, a double Tab and a Space trust it for good. It shows above without
    // the keyboard, asks for attention and waits for a click (or the status item's click, or the
    // shortcut pressed again). Where the keyboard goes as it closes is the router's too.
    X11DesktopKeyboard::install();
    KeyboardRouter::instance()->prepareModal(&box, KeyboardSummons::of(alert.askedFrom));
    // Placed like our windows once it shows, and fitted again when the screen changes under it:
    // an alert that stays where a larger screen had it leaves its buttons out of reach.
    QTimer::singleShot(0, &box, [&box] { WindowPlacement::fitOnScreen(&box); });
    box.exec();

    ModalAlertResponse response;
    const qsizetype clicked = buttons.indexOf(box.clickedButton());
    // Closed some other way (the application quitting): the answer is the Cancel button's,
    // else the second button's, never the default's.
    const qsizetype answer = clicked >= 0 ? clicked : (cancel ? buttons.indexOf(cancel) : 1);
    response.code = ModalAlertResponse::firstButton + int(answer);
    response.suppressionButtonChecked = suppression && suppression->isChecked();
    return response;
}

} // namespace ModalAlertPresenter

#pragma once

#include <QApplication>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QWidget>

// Which controls of a window the Tab key reaches but that look the same with the keyboard focus
// as without it: a user moving through the window by keyboard would not see where they are.
// Each control is drawn twice, the focus taken away and then given by Tab, and the two pictures
// compared.
namespace QuillstemTest {

// The controls Tab reaches, in its order: shown, enabled, of this window.
inline QList<QWidget *> tabChain(QWidget *window)
{
    QList<QWidget *> chain;
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain()) {
        if (widget->window() == window && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
            && !chain.contains(widget))
            chain.append(widget);
    }
    return chain;
}

// Object name, else class, and the accessible name or text where there is one.
inline QString describeControl(const QWidget *control)
{
    QString name = control->objectName().isEmpty()
            ? QString::fromLatin1(control->metaObject()->className())
            : control->objectName();
    if (!control->accessibleName().isEmpty())
        name += QStringLiteral(" \"") + control->accessibleName() + QLatin1Char('"');
    return name;
}

// Empty when every control shows its focus; else the controls that do not.
inline QStringList controlsWithoutFocusLook(QWidget *window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("the window never became active")};
    QStringList blind;
    for (QWidget *control : tabChain(window)) {
        control->clearFocus();
        QApplication::processEvents();
        const QImage without = control->grab().toImage();
        // As a press of Tab gives it: the window then shows where the keyboard is.
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (!control->hasFocus())
            continue;
        const QImage with = control->grab().toImage();
        if (with == without)
            blind.append(describeControl(control));
    }
    return blind;
}

} // namespace QuillstemTest

#pragma once

#include <QProxyStyle>

// The application's widget style: the desktop's own, with the keyboard focus drawn so that it is
// seen and only where the keyboard brought it. Every control the style draws (buttons, pop-up
// menus, fields, a list's current entry) takes the same ring as the controls we draw ourselves
// (ControlStates), in a colour that stands out at 3:1 from what it is drawn on in any palette.
//
// The ring follows the keyboard: a press of Tab shows it (Qt marks the window), a press of the
// mouse anywhere in the window takes it away again, from the control it focuses and from the one
// that had the focus, until the keyboard moves the focus once more. A field the user types into
// keeps its ring however it was focused: it shows where the typing goes.
class KeyboardFocusStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    // Sets the style on the application, over the desktop's own; once is enough.
    static void install();

    explicit KeyboardFocusStyle(QStyle *base = nullptr);

    void polish(QApplication *application) override;
    void unpolish(QApplication *application) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element,
                       const QStyleOption *option,
                       QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element,
                     const QStyleOption *option,
                     QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control,
                            const QStyleOptionComplex *option,
                            QPainter *painter,
                            const QWidget *widget = nullptr) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

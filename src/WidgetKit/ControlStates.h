#pragma once

#include <QRectF>

class QAbstractButton;
class QPainter;
class QPalette;
class QPushButton;
class QWidget;

// How a control of ours shows the states a user must be able to see: which control has the
// keyboard focus, and that a control cannot be used now. The widget style does this for its own
// controls; the ones we draw ourselves, and the ones we colour, come here for the same look.
namespace ControlStates {

// Whether the control has the keyboard focus and the keyboard took it there: then the controls we
// draw ourselves show it, as the widget style shows it on its own controls. A click focuses a
// control without a ring.
[[nodiscard]] bool showsFocus(const QWidget *control);

// What the ring is drawn over: a selection in the accent colour takes a ring in its text colour.
enum class RingSurface { plain, selection };
// A ring just inside `bounds`, following its corners, in the accent colour (or the selection's
// text colour over a selection): drawn by a control we paint ourselves while `showsFocus`.
void paintFocusRing(QPainter &painter,
                    const QRectF &bounds,
                    qreal cornerRadius,
                    const QPalette &palette,
                    RingSurface surface = RingSurface::plain);

// Gives a control the widget style draws without a focus look (a flat button, a default button,
// whose look is the focus look already) the ring of ours, over it, while `showsFocus`.
void addFocusRing(QWidget *control, qreal cornerRadius);

// Makes the button the one Return presses. The widget style draws a default button as it draws a
// focused one, so that it would look focused always: it takes our ring while it has the focus.
void makeDefault(QPushButton *button);

// Titles the button in the destructive colour while it can be pressed; disabled, it takes the
// palette's disabled text like any other button, so that a button that cannot be pressed does
// not look as if it could.
void makeDestructive(QAbstractButton *button);

} // namespace ControlStates

#pragma once

#include <QColor>
#include <QList>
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
// control without a ring, and takes the ring from the window until Tab moves the focus again
// (KeyboardFocusStyle).
[[nodiscard]] bool showsFocus(const QWidget *control);

// What the ring is drawn over: a selection in the accent colour takes a ring in its text colour.
enum class RingSurface { plain, selection };
// The ring's colour: the accent, deepened or lightened until it stands out at 3:1 from every
// surface a control of ours sits on (the window, fields, button faces, a list's quiet selection),
// so that it is seen whatever it is drawn over. A ring drawn on a surface of its own (a button's
// face, a selected entry) names it first: the ring stands out from that one above all, deepened or
// lightened the way it asks.
[[nodiscard]] QColor focusRingColor(const QPalette &palette, const QList<QColor> &surfaces = {});
// A ring just inside `bounds`, following its corners, in the ring colour (or the selection's
// text colour over a selection): drawn by a control we paint ourselves while `showsFocus`, and by
// the application's style on the controls it draws.
// A ring on a surface of the control's own names it in `surfaces` (see focusRingColor).
void paintFocusRing(QPainter &painter,
                    const QRectF &bounds,
                    qreal cornerRadius,
                    const QPalette &palette,
                    RingSurface surface = RingSurface::plain,
                    const QList<QColor> &surfaces = {});

// Gives a control the widget style draws without a focus look (a flat button, a default button,
// whose look is the focus look already) the ring of ours, over it, while `showsFocus`.
void addFocusRing(QWidget *control, qreal cornerRadius);

// Makes the button the one Return presses; the application's style rings it while the keyboard
// brought the focus there, as any button.
void makeDefault(QPushButton *button);

// Titles the button in the destructive colour while it can be pressed; disabled, it takes the
// palette's disabled text like any other button, so that a button that cannot be pressed does
// not look as if it could.
void makeDestructive(QAbstractButton *button);

} // namespace ControlStates

#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QImage;
class QWidget;

// Whether a user moving through a window with the keyboard sees where they are, and a user with
// the mouse is left no ring. Measured from the window's pixels, as a person would see it: each
// stop Tab reaches is grabbed with the focus and without it, and the pixels that change must
// change at 3:1 or more (the contrast a graphic needs), and stand out at 3:1 from what is drawn
// beside them, over at least the length of the stop's outline. Rings drawn by a widget style, by a
// delegate or by our own controls are all seen.
namespace QuillstemTest {

// Object name, else class, and the accessible name or text where there is one.
[[nodiscard]] QString describeControl(const QWidget *control);

// The controls real presses of Tab reach in the window, from its first stop round to it again,
// in order. A press that leaves the focus where it was, takes it out of the window or never comes
// back round is a fault.
struct TabWalk
{
    QList<QWidget *> stops;
    QStringList faults;
};
[[nodiscard]] TabWalk walkTabChain(QWidget *window);

// How much of what a stop shows changes when the keyboard focus comes to it.
struct FocusChange
{
    // Pixels whose colour with the focus stands out at 3:1 or more from their colour without it
    // and from what is drawn beside them on one side at least.
    int strongPixels = 0;
    // Pixels that differ at all.
    int changedPixels = 0;
    // The strongest change seen.
    double strongest = 1;
};
[[nodiscard]] FocusChange compareFocusPictures(const QImage &with, const QImage &without);

// Where the focus of a control is seen: the control as far as it is visible, or the current
// entry of a list. In the window's coordinates.
[[nodiscard]] QRect focusTarget(QWidget *control, QWidget *window);

// How long the outline of what `focusTarget` covers is, in pixels, leaving out the sides that a
// scrolling area cuts off: a stop must show its focus over as much as a line this long.
[[nodiscard]] int outlineLength(QWidget *control);

// Every fault of the window's keyboard focus, in its light and then its dark palette (its own
// palette is given back after): a walk that fails, a stop whose focus is unseen or too faint, and
// a stop that a click focuses leaving a ring. Empty when there is none. `stopsReached` receives
// the stops of the last walk.
[[nodiscard]] QStringList focusLookFaults(QWidget *window,
                                          QList<QWidget *> *stopsReached = nullptr);

} // namespace QuillstemTest

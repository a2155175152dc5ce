#include "FocusLook.h"

#include "DarkPalette.h"
#include "Look/Palette.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

// Named, not anonymous: the support kit is built as one unit, beside helpers of the same names.
namespace FocusLookParts {

// How far around a stop its focus may be drawn: a ring just outside a control, on the card
// or the field that holds it, counts.
constexpr int ringReach = 6;
// How far beside a pixel of a ring its surroundings are looked for: past a ring two pixels wide.
constexpr int besideReach = 3;
// A window has far fewer stops; more presses than this means Tab never comes back round.
constexpr int mostPresses = 120;

void settle()
{
    for (int step = 0; step < 3; ++step)
        QApplication::processEvents();
}

QImage grabRegion(QWidget *window, const QRect &region)
{
    return window->grab(region).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect around(const QRect &target, const QWidget *window)
{
    return target.adjusted(-ringReach, -ringReach, ringReach, ringReach) & window->rect();
}

// A field the user types into shows where the typing goes however it was focused: a click
// into it may leave its ring.
bool takesText(const QWidget *control)
{
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control))
        return true;
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(control))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(control))
        return !edit->isReadOnly();
    if (const auto *box = qobject_cast<const QComboBox *>(control))
        return box->isEditable();
    return false;
}

// Where a click on the control lands, and the widget that receives it: a list's current entry
// (so that the click selects nothing new), else the middle of the control.
std::pair<QWidget *, QPoint> clickPoint(QWidget *control)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(control)) {
        const QRect item = view->visualRect(view->currentIndex()) & view->viewport()->rect();
        if (!item.isEmpty())
            return {view->viewport(), item.center()};
        return {view->viewport(), view->viewport()->rect().bottomRight() - QPoint(2, 2)};
    }
    return {control, control->rect().center()};
}

// What of a control its window shows, in the window's coordinates: its rectangle as far as every
// widget holding it (a scrolling area's viewport among them) leaves it in view.
QRect shownArea(QWidget *control)
{
    QWidget *window = control->window();
    QRect shown(control->mapTo(window, QPoint(0, 0)), control->size());
    for (QWidget *holder = control->parentWidget(); holder && holder != window;
         holder = holder->parentWidget())
        shown &= QRect(holder->mapTo(window, QPoint(0, 0)), holder->size());
    return shown & window->rect();
}

// Where a control shows its focus, whole, in its window's coordinates: the control, or the
// current entry of a list.
QRect wholeTarget(QWidget *control)
{
    QWidget *window = control->window();
    if (auto *view = qobject_cast<QAbstractItemView *>(control)) {
        const QRect item = view->visualRect(view->currentIndex());
        const QRect inView(view->viewport()->mapTo(window, item.topLeft()), item.size());
        if (!(inView & shownArea(view->viewport())).isEmpty())
            return inView;
    }
    return {control->mapTo(window, QPoint(0, 0)), control->size()};
}

struct Appearance
{
    QString name;
    QPalette palette;
};

QList<Appearance> appearances()
{
    const QPalette standard = QApplication::style()->standardPalette();
    return {{QStringLiteral("light"), Palette::readable(standard)},
            {QStringLiteral("dark"), Palette::readable(QuillstemTest::darkPalette(standard))}};
}

// Walks the chain by Tab; `atEachStop` is called with each stop as Tab gives it the focus.
QuillstemTest::TabWalk walk(QWidget *window, const std::function<void(QWidget *)> &atEachStop)
{
    QuillstemTest::TabWalk result;
    if (QWidget *focused = window->focusWidget())
        focused->clearFocus();
    settle();
    QWidget *from = window;
    for (int press = 0; press < mostPresses; ++press) {
        QTest::keyClick(from, Qt::Key_Tab);
        settle();
        QWidget *reached = QApplication::focusWidget();
        const QString after = from == window ? QStringLiteral("the window's first press")
                                             : QuillstemTest::describeControl(from);
        if (!reached || reached->window() != window) {
            result.faults.append(QStringLiteral("Tab after %1 leaves the window").arg(after));
            return result;
        }
        // A window with one stop keeps it: Tab has come round.
        if (reached == from && result.stops.size() == 1)
            return result;
        if (reached == from) {
            result.faults.append(QStringLiteral("Tab is held by %1").arg(after));
            return result;
        }
        if (!result.stops.isEmpty() && reached == result.stops.first())
            return result;
        if (result.stops.contains(reached)) {
            result.faults.append(QStringLiteral("Tab after %1 goes back to %2, not round")
                                         .arg(after, QuillstemTest::describeControl(reached)));
            return result;
        }
        result.stops.append(reached);
        if (atEachStop)
            atEachStop(reached);
        if (!reached->hasFocus())
            reached->setFocus(Qt::TabFocusReason);
        from = reached;
    }
    result.faults.append(
            QStringLiteral("Tab does not come back round in %1 presses").arg(mostPresses));
    return result;
}

// The focus of each stop as Tab brings it, against the stop without the focus.
QStringList unseenStops(QWidget *window, const QString &appearance, QList<QWidget *> *stops)
{
    QStringList faults;
    const QuillstemTest::TabWalk walked = walk(window, [&](QWidget *stop) {
        const QRect target = QuillstemTest::focusTarget(stop, window);
        const QRect region = around(target, window);
        const QImage with = grabRegion(window, region);
        stop->clearFocus();
        settle();
        const QImage without = grabRegion(window, region);
        stop->setFocus(Qt::TabFocusReason);
        settle();
        const QuillstemTest::FocusChange change
                = QuillstemTest::compareFocusPictures(with, without);
        const int needed = QuillstemTest::outlineLength(stop);
        if (change.strongPixels < needed)
            faults.append(QStringLiteral("%1: %2 shows its focus in %3 pixels at 3:1 of the %4 "
                                         "it needs (%5 change; strongest %6:1)")
                                  .arg(appearance, QuillstemTest::describeControl(stop))
                                  .arg(change.strongPixels)
                                  .arg(needed)
                                  .arg(change.changedPixels)
                                  .arg(change.strongest, 0, 'f', 2));
    });
    for (const QString &fault : walked.faults)
        faults.append(appearance + QStringLiteral(": ") + fault);
    *stops = walked.stops;
    return faults;
}

// A click on each stop, the keyboard having been used just before: whatever has the focus
// afterwards shows no ring.
QStringList ringsAfterClicks(QWidget *window, const QString &appearance, QList<QWidget *> stops)
{
    QStringList faults;
    for (QWidget *stop : stops) {
        if (takesText(stop) || !stop->isVisible() || !stop->isEnabled())
            continue;
        const auto other = std::find_if(
                stops.cbegin(), stops.cend(), [stop](QWidget *each) { return each != stop; });
        if (other == stops.cend())
            break;
        // As after a press of Tab.
        (*other)->setFocus(Qt::TabFocusReason);
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        settle();
        // Released away from the control, so that the click does not act.
        const auto [receiver, at] = clickPoint(stop);
        QTest::mousePress(receiver, Qt::LeftButton, {}, at);
        QTest::mouseRelease(receiver, Qt::LeftButton, {}, QPoint(-1000, -1000));
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        window->activateWindow();
        settle();
        QWidget *focused = QApplication::focusWidget();
        if (!focused || focused->window() != window || takesText(focused))
            continue;
        const QRect region = around(QuillstemTest::focusTarget(focused, window), window);
        const QImage after = grabRegion(window, region);
        focused->clearFocus();
        settle();
        const QuillstemTest::FocusChange change
                = QuillstemTest::compareFocusPictures(after, grabRegion(window, region));
        if (change.changedPixels > 0)
            faults.append(QStringLiteral("%1: a click on %2 leaves %3 a focus look (%4 pixels, "
                                         "strongest %5:1)")
                                  .arg(appearance,
                                       QuillstemTest::describeControl(stop),
                                       QuillstemTest::describeControl(focused))
                                  .arg(change.changedPixels)
                                  .arg(change.strongest, 0, 'f', 2));
    }
    return faults;
}

} // namespace FocusLookParts

namespace QuillstemTest {

QString describeControl(const QWidget *control)
{
    QString name = control->objectName().isEmpty()
            ? QString::fromLatin1(control->metaObject()->className())
            : control->objectName();
    if (!control->accessibleName().isEmpty())
        name += QStringLiteral(" \"") + control->accessibleName() + QLatin1Char('"');
    return name;
}

TabWalk walkTabChain(QWidget *window)
{
    return FocusLookParts::walk(window, {});
}

FocusChange compareFocusPictures(const QImage &with, const QImage &without)
{
    FocusChange change;
    if (with.size() != without.size() || with.isNull())
        return change;
    for (int y = 0; y < with.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(with.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(without.constScanLine(y));
        for (int x = 0; x < with.width(); ++x) {
            if (qRed(a[x]) == qRed(b[x]) && qGreen(a[x]) == qGreen(b[x])
                && qBlue(a[x]) == qBlue(b[x]))
                continue;
            ++change.changedPixels;
            // Against what was there, and against what lies beside it on the screen, on one
            // side at least: a ring stands out from the surface inside or outside it.
            const QColor focused = QColor::fromRgb(a[x]);
            double beside = 1;
            for (const QPoint step : {QPoint(FocusLookParts::besideReach, 0),
                                      QPoint(-FocusLookParts::besideReach, 0),
                                      QPoint(0, FocusLookParts::besideReach),
                                      QPoint(0, -FocusLookParts::besideReach)}) {
                const QPoint there = QPoint(x, y) + step;
                if (with.rect().contains(there))
                    beside = std::max(beside,
                                      Palette::contrastRatio(focused, with.pixelColor(there)));
            }
            const double ratio
                    = std::min(Palette::contrastRatio(focused, QColor::fromRgb(b[x])), beside);
            change.strongest = std::max(change.strongest, ratio);
            if (ratio >= Palette::symbolContrast)
                ++change.strongPixels;
        }
    }
    return change;
}

int outlineLength(QWidget *control)
{
    const QRect whole = FocusLookParts::wholeTarget(control);
    const QRect visible = whole & FocusLookParts::shownArea(control);
    int length = 0;
    if (visible.isEmpty())
        return length;
    if (visible.top() == whole.top())
        length += visible.width();
    if (visible.bottom() == whole.bottom())
        length += visible.width();
    if (visible.left() == whole.left())
        length += visible.height();
    if (visible.right() == whole.right())
        length += visible.height();
    return length;
}

QRect focusTarget(QWidget *control, QWidget *window)
{
    const QRect visible = FocusLookParts::wholeTarget(control) & FocusLookParts::shownArea(control);
    return {control->window()->mapTo(window, visible.topLeft()), visible.size()};
}

QStringList focusLookFaults(QWidget *window, QList<QWidget *> *stopsReached)
{
    const bool ownPalette = window->testAttribute(Qt::WA_SetPalette);
    const QPalette own = window->palette();
    QStringList faults;
    QList<QWidget *> stops;
    for (const FocusLookParts::Appearance &appearance : FocusLookParts::appearances()) {
        window->setPalette(appearance.palette);
        // A pop-up a click opened may have taken the activation with it when it closed.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return {QStringLiteral("the window never became active")};
        faults += FocusLookParts::unseenStops(window, appearance.name, &stops);
        faults += FocusLookParts::ringsAfterClicks(window, appearance.name, stops);
    }
    if (ownPalette) {
        window->setPalette(own);
    } else {
        window->setPalette(QPalette());
        window->setAttribute(Qt::WA_SetPalette, false);
    }
    FocusLookParts::settle();
    if (stopsReached)
        *stopsReached = stops;
    return faults;
}

} // namespace QuillstemTest

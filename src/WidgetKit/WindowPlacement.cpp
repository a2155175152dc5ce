#include "WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int gap = 12;

qint64 overlap(const QRect &frame, const QList<QRect> &obstacles)
{
    qint64 covered = 0;
    for (const QRect &obstacle : obstacles) {
        const QRect both = frame.intersected(obstacle);
        covered += qint64(both.width()) * both.height();
    }
    return covered;
}

} // namespace

namespace WindowPlacement {

QScreen *activeScreen(const QWidget *window)
{
    if (const QWidget *active = QApplication::activeWindow(); active && active->screen())
        return active->screen();
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary;
    return window ? window->screen() : nullptr;
}

QRect availableArea(const QWidget *window)
{
    const QScreen *screen
            = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect keptInside(QRect frame, const QRect &area)
{
    if (area.isEmpty())
        return frame;
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    return frame;
}

QRect besideObstacles(QSize size, QSize minimum, const QRect &area, const QList<QRect> &obstacles)
{
    QRect centred(QPoint(0, 0), size);
    centred.moveCenter(area.center());
    centred = keptInside(centred, area);
    if (area.isEmpty() || overlap(centred, obstacles) == 0)
        return centred;
    // The free bands left of, right of, above and below each obstacle, the largest first.
    QList<QRect> bands;
    for (const QRect &obstacle : obstacles) {
        bands.append(QRect(QPoint(area.left(), area.top()),
                           QPoint(obstacle.left() - gap - 1, area.bottom())));
        bands.append(QRect(QPoint(obstacle.right() + gap + 1, area.top()), area.bottomRight()));
        bands.append(QRect(area.topLeft(), QPoint(area.right(), obstacle.top() - gap - 1)));
        bands.append(QRect(QPoint(area.left(), obstacle.bottom() + gap + 1), area.bottomRight()));
    }
    std::stable_sort(bands.begin(), bands.end(), [](const QRect &a, const QRect &b) {
        return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
    });
    // In each band as large as fits there, never below the minimum; where no band holds the
    // minimum, the place the panels cover least.
    QRect best = centred;
    qint64 bestCovered = overlap(centred, obstacles);
    for (const QRect &band : std::as_const(bands)) {
        if (!band.isValid())
            continue;
        const QSize fitting
                = size.boundedTo(band.size()).expandedTo(minimum).boundedTo(area.size());
        QRect frame(QPoint(0, 0), fitting);
        frame.moveCenter(band.center());
        frame = keptInside(keptInside(frame, band), area);
        const qint64 covered = overlap(frame, obstacles);
        if (covered < bestCovered) {
            best = frame;
            bestCovered = covered;
        }
        if (covered == 0)
            break;
    }
    return best;
}

void centreOnActiveScreen(QWidget *window)
{
    const QScreen *screen = activeScreen(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(keptInside(frame, area).topLeft());
}

void keepOnScreen(QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect kept = keptInside(frame, availableArea(window));
    if (kept != frame)
        window->move(kept.topLeft());
}

QList<QWidget *> floatingPanels(const QWidget *except)
{
    QList<QWidget *> panels;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != except && widget->isVisible()
            && widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            panels.append(widget);
    }
    return panels;
}

void placeClearOfFloatingPanels(QWidget *window, QRect frame, const QRect &area)
{
    const QList<QWidget *> panels = floatingPanels(window);
    const auto frames = [&panels] {
        QList<QRect> result;
        for (const QWidget *panel : panels)
            result.append(panel->frameGeometry());
        return result;
    };
    const QSize minimum = window->minimumSizeHint() + frame.size() - window->size();
    if (overlap(frame, frames()) > 0) {
        frame = besideObstacles(frame.size(), minimum, area, frames());
        if (overlap(frame, frames()) > 0) {
            int top = area.top() + gap;
            for (QWidget *panel : panels) {
                QRect moved = panel->frameGeometry();
                moved.moveTopRight(QPoint(area.right() - gap, top));
                panel->move(keptInside(moved, area).topLeft());
                top = moved.bottom() + gap;
            }
            frame = besideObstacles(frame.size(), minimum, area, frames());
        }
    }
    window->resize(window->size() + frame.size() - window->frameGeometry().size());
    window->move(frame.topLeft());
}

} // namespace WindowPlacement

#include "WindowPlacement.h"

#include "WidgetKit/PanelsBelowWhileShown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <functional>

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

qint64 coveredControls(const QRect &frame, const QList<QRect> &controls, const QList<QRect> &panels)
{
    qint64 covered = 0;
    for (const QRect &control : controls)
        covered += overlap(control.translated(frame.topLeft()), panels);
    return covered;
}

enum class Corner { topRight, topLeft, bottomLeft, bottomRight };
constexpr std::array corners{
        Corner::topRight, Corner::topLeft, Corner::bottomLeft, Corner::bottomRight};

// The panels one above the other in a corner of the area, the first nearest to it.
QList<QRect> steppedInto(Corner corner, QList<QRect> panels, const QRect &area)
{
    const bool top = corner == Corner::topRight || corner == Corner::topLeft;
    const bool right = corner == Corner::topRight || corner == Corner::bottomRight;
    int edge = top ? area.top() + gap : area.bottom() - gap;
    for (QRect &panel : panels) {
        if (right)
            panel.moveRight(area.right() - gap);
        else
            panel.moveLeft(area.left() + gap);
        if (top) {
            panel.moveTop(edge);
            edge = panel.bottom() + gap;
        } else {
            panel.moveBottom(edge);
            edge = panel.top() - gap;
        }
        panel = WindowPlacement::keptInside(panel, area);
    }
    return panels;
}

// The frame in a corner of the area.
QRect inCorner(Corner corner, QRect frame, const QRect &area)
{
    switch (corner) {
    case Corner::topRight:
        frame.moveTopRight(area.topRight());
        break;
    case Corner::topLeft:
        frame.moveTopLeft(area.topLeft());
        break;
    case Corner::bottomLeft:
        frame.moveBottomLeft(area.bottomLeft());
        break;
    case Corner::bottomRight:
        frame.moveBottomRight(area.bottomRight());
        break;
    }
    return WindowPlacement::keptInside(frame, area);
}

// The least size a window was made with, kept while a small screen has it lowered, and the
// lowered one, so that a least size the window sets itself later is taken as its own.
constexpr char ownMinimumProperty[] = "quillstemOwnMinimumSize";
constexpr char loweredMinimumProperty[] = "quillstemLoweredMinimumSize";

// A window whose layout fixes its size (a panel sized by its content) on an area smaller than
// that size: the layout then lets the window be smaller, its content sharing what room there is,
// and fixes the size again once the area holds it whole. Marked so that it is told from a window
// that never fixed its size.
constexpr char layoutFixedProperty[] = "quillstemLayoutFixesSize";
// The one size a window was made with (its least and largest size alike), kept while a small
// area has it made smaller, and the smaller one.
constexpr char ownFixedProperty[] = "quillstemOwnFixedSize";
constexpr char loweredFixedProperty[] = "quillstemLoweredFixedSize";
// The size a window had (the user's, or the one it was made with) before a smaller area made it
// smaller, and the smaller one: a larger area later gives it back, unless the user has resized
// the window meanwhile.
constexpr char ownSizeProperty[] = "quillstemOwnSize";
constexpr char loweredSizeProperty[] = "quillstemLoweredSize";

QSize frameMargins(const QWidget *window)
{
    return window->frameGeometry().size() - window->size();
}

// A size of the window's own (its least size, its one fixed size), lowered to at most `most`:
// its own size, remembered while it is lowered, so that a larger area later gives the whole of it
// back, and a size the window sets itself meanwhile is taken as its own.
QSize lowered(QWidget *window,
              QSize current,
              QSize most,
              const char *ownProperty,
              const char *loweredProperty)
{
    QSize own = current;
    const QVariant wasLowered = window->property(loweredProperty);
    if (wasLowered.isValid() && wasLowered.toSize() == own)
        own = window->property(ownProperty).toSize();
    const QSize size = own.boundedTo(most);
    window->setProperty(ownProperty, size == own ? QVariant() : QVariant(own));
    window->setProperty(loweredProperty, size == own ? QVariant() : QVariant(size));
    return size;
}

// Gives the window its least size for a frame of at most `frameSize`: its own, lowered only as far
// as that requires, so that a larger screen later gets the whole of it back.
void fitMinimum(QWidget *window, QSize frameSize)
{
    const QSize most = (frameSize - frameMargins(window)).expandedTo(QSize(1, 1));
    const QSize minimum = lowered(
            window, window->minimumSize(), most, ownMinimumProperty, loweredMinimumProperty);
    if (window->minimumSize() != minimum)
        window->setMinimumSize(minimum);
}

// Places a window again once the window manager has framed it. A window is placed as it is
// shown, but the desktop puts its frame (the title bar above all) around it only afterwards:
// until then the frame's size is unknown, and a window fitted to the area without it reaches
// past the area by its title bar. By the time the window is first exposed, the frame is there.
class PlacementOnceFramed final : public QObject
{
public:
    PlacementOnceFramed(QWidget *window, std::function<void(QWidget *)> place)
        : QObject(window)
        , m_window(window)
        , m_place(std::move(place))
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window && watched == m_window->windowHandle()
            && m_window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            m_place(m_window);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(QWidget *)> m_place;
};

// Places the shown window now, and again once it is framed when it is not yet.
void placeNowAndFramed(QWidget *window, const std::function<void(QWidget *)> &place)
{
    place(window);
    if (window->isVisible() && window->windowHandle() && !window->windowHandle()->isExposed())
        new PlacementOnceFramed(window, place);
}

// Follows the screen a placed window is on. Shown again, the window is fitted into that screen's
// area as it is now: the screen may have shrunk while it was hidden, and the frame it kept would
// lie partly off it. While it is shown, a change of that screen's size or of its area (a panel
// added or moved, the resolution changed) fits it again, and a larger area gives it back the
// least size a smaller one lowered. Moved onto another screen, it takes that screen's least size
// only: a window being dragged across is never moved under the pointer.
class ScreenFollower final : public QObject
{
public:
    explicit ScreenFollower(QWidget *window)
        : QObject(window)
        , m_window(window)
        , m_handle(window->windowHandle())
    {
        setObjectName(name());
        window->installEventFilter(this);
        QObject::connect(m_handle, &QWindow::screenChanged, this, [this](QScreen *screen) {
            watch(screen);
            if (screen)
                fitMinimum(m_window, screen->availableGeometry().size());
        });
        watch(m_handle->screen());
    }

    static QString name() { return QStringLiteral("quillstemScreenFollower"); }

    static void attach(QWidget *window)
    {
        QWindow *handle = window->windowHandle();
        if (!handle)
            return;
        auto *follower = window->findChild<ScreenFollower *>(name(), Qt::FindDirectChildrenOnly);
        if (follower && follower->m_handle == handle)
            return;
        delete follower;
        new ScreenFollower(window);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || m_isFitting)
            return false;
        // Fitted again once framed: a window shown again is unframed until the window manager
        // takes it back, and fitted without its title bar it would reach past the area.
        if (event->type() == QEvent::Show)
            placeNowAndFramed(m_window, [](QWidget *shown) {
                if (auto *follower
                    = shown->findChild<ScreenFollower *>(name(), Qt::FindDirectChildrenOnly))
                    follower->fit();
            });
        // Content that grows a window whose layout fixes its size ("Show Full Error" opened on
        // a small screen) never takes its buttons past the area; content that shrinks again
        // lets it have that size back.
        else if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
                 && m_window->isVisible() && isSizedByItsLayout()
                 && (m_window->property(layoutFixedProperty).toBool() || isPastArea()))
            fit();
        return false;
    }

private:
    void watch(QScreen *screen)
    {
        QObject::disconnect(m_geometry);
        QObject::disconnect(m_area);
        if (!screen)
            return;
        m_geometry = QObject::connect(screen, &QScreen::geometryChanged, this, [this] {
            if (m_window->isVisible())
                fit();
        });
        m_area = QObject::connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            if (m_window->isVisible())
                fit();
        });
    }

    void fit()
    {
        // A maximized window is the window manager's to size: moved or resized by us it would
        // lose its state for good. Its least size alone follows the area, so that the window
        // manager can fit it into a smaller one.
        if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            fitMinimum(m_window, WindowPlacement::availableArea(m_window).size());
            return;
        }
        m_isFitting = true;
        WindowPlacement::fitInside(m_window, WindowPlacement::availableArea(m_window));
        m_isFitting = false;
    }

    bool isSizedByItsLayout() const
    {
        return m_window->property(layoutFixedProperty).toBool()
                || (m_window->layout()
                    && m_window->layout()->sizeConstraint() == QLayout::SetFixedSize);
    }

    bool isPastArea() const
    {
        const QSize area = WindowPlacement::availableArea(m_window).size();
        const QSize frame = m_window->frameGeometry().size();
        return !area.isEmpty() && frame != frame.boundedTo(area);
    }

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    QMetaObject::Connection m_geometry;
    QMetaObject::Connection m_area;
    bool m_isFitting = false;
};

// Whether the window's layout fixes its size; if so, the window is made to fit `most` (its size
// without the frame) and, once the area holds it, gets the layout's size back.
bool fitLayoutFixedSize(QWidget *window, QSize most)
{
    QLayout *layout = window->layout();
    const bool relaxed = window->property(layoutFixedProperty).toBool();
    if (!layout || (!relaxed && layout->sizeConstraint() != QLayout::SetFixedSize))
        return false;
    const QSize wanted = layout->totalSizeHint();
    if (wanted == wanted.boundedTo(most)) {
        if (relaxed) {
            window->setProperty(layoutFixedProperty, QVariant());
            window->setMinimumSize(0, 0);
            window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            layout->setSizeConstraint(QLayout::SetFixedSize);
            layout->activate();
        }
        return true;
    }
    window->setProperty(layoutFixedProperty, true);
    if (layout->sizeConstraint() != QLayout::SetDefaultConstraint)
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    const QSize size = wanted.boundedTo(most);
    window->setMaximumSize(size);
    window->setMinimumSize(layout->totalMinimumSize().boundedTo(size));
    if (window->size() != size)
        window->resize(size);
    return true;
}

// A window of one size made no larger than `most`, and given its own size back once that fits.
void fitFixedSize(QWidget *window, QSize most)
{
    const QSize size
            = lowered(window, window->minimumSize(), most, ownFixedProperty, loweredFixedProperty);
    if (window->minimumSize() != size || window->maximumSize() != size)
        window->setFixedSize(size);
}

// Makes the window's frame no larger than `frameSize`, and lowers its least size where the area
// is smaller than that: the window gives way, never the screen. Its least size follows the area,
// not the frame, so that a window made small on a small screen gets the whole of it back on a
// larger one. A window of one fixed size, or whose layout fixes its size, is made smaller only
// while the area needs it: a larger area gives it back its own size.
void shrinkTo(QWidget *window, QSize frameSize, QSize areaSize)
{
    const QSize most = (frameSize - frameMargins(window)).expandedTo(QSize(1, 1));
    const QSize areaMost = (areaSize - frameMargins(window)).expandedTo(QSize(1, 1));
    if (fitLayoutFixedSize(window, areaMost)) {
        ScreenFollower::attach(window);
        return;
    }
    if (window->minimumSize() == window->maximumSize()
        || window->property(loweredFixedProperty).isValid()) {
        fitFixedSize(window, areaMost);
        ScreenFollower::attach(window);
        return;
    }
    fitMinimum(window, areaSize);
    ScreenFollower::attach(window);
    // Only what the area takes is given back later, never what a caller asked for.
    const QSize size
            = lowered(window, window->size(), areaMost, ownSizeProperty, loweredSizeProperty)
                      .boundedTo(most);
    if (size != window->size())
        window->resize(size);
}

// The window's scroll bars and buttons, relative to its frame's top left corner.
QList<QRect> controlsOf(const QWidget *window)
{
    const QPoint frameOffset = window->geometry().topLeft() - window->frameGeometry().topLeft();
    QList<QRect> controls;
    const auto add = [&](const QWidget *control) {
        if (control->isVisibleTo(window))
            controls.append(
                    QRect(control->mapTo(window, QPoint(0, 0)) + frameOffset, control->size()));
    };
    for (const QScrollBar *bar : window->findChildren<QScrollBar *>())
        add(bar);
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        add(button);
    return controls;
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

QRect fittedInside(QRect frame, const QRect &area)
{
    if (area.isEmpty())
        return frame;
    frame.setSize(frame.size().boundedTo(area.size()));
    return keptInside(frame, area);
}

QRect centredIn(QSize size, const QRect &area)
{
    QRect frame(QPoint(0, 0), area.isEmpty() ? size : size.boundedTo(area.size()));
    frame.moveCenter(area.center());
    return keptInside(frame, area);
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

Arrangement besidePanels(QRect frame,
                         QSize minimum,
                         const QRect &area,
                         const QList<QRect> &panels,
                         const QList<QRect> &controls)
{
    frame = fittedInside(frame, area);
    if (area.isEmpty() || overlap(frame, panels) == 0)
        return {frame, panels};
    // The panels as they are, then stepped into each corner in turn.
    QList<QList<QRect>> layouts{panels};
    for (Corner corner : corners)
        layouts.append(steppedInto(corner, panels, area));
    for (const QList<QRect> &layout : std::as_const(layouts)) {
        const QRect beside = besideObstacles(frame.size(), minimum, area, layout);
        if (overlap(beside, layout) == 0)
            return {beside, layout};
    }
    // No room for both: the window whole, centred or in a corner, where the panels hide least of
    // its controls, and of the rest of it.
    QList<QRect> places{centredIn(frame.size(), area)};
    for (Corner corner : corners)
        places.append(inCorner(corner, frame, area));
    Arrangement best{frame, panels};
    std::pair bestCovered{coveredControls(frame, controls, panels), overlap(frame, panels)};
    for (const QList<QRect> &layout : std::as_const(layouts)) {
        for (const QRect &place : std::as_const(places)) {
            const std::pair covered{coveredControls(place, controls, layout),
                                    overlap(place, layout)};
            if (covered < bestCovered) {
                best = {place, layout};
                bestCovered = covered;
            }
        }
    }
    return best;
}

void centreOnActiveScreen(QWidget *window)
{
    QScreen *screen = activeScreen(window);
    if (!screen)
        return;
    // The area is read as the window is placed: once it is framed, a panel may have announced
    // a new one since it was shown.
    placeNowAndFramed(window, [screen = QPointer<QScreen>(screen)](QWidget *shown) {
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        shrinkTo(shown, centredIn(shown->frameGeometry().size(), area).size(), area.size());
        shown->move(centredIn(shown->frameGeometry().size(), area).topLeft());
    });
}

void fitInside(QWidget *window, const QRect &area)
{
    const QSize areaSize = area.isEmpty() ? window->frameGeometry().size() : area.size();
    shrinkTo(window, areaSize, areaSize);
    const QRect frame = window->frameGeometry();
    const QRect fitted = keptInside(frame, area);
    if (fitted != frame)
        window->move(fitted.topLeft());
}

void fitOnScreen(QWidget *window)
{
    placeNowAndFramed(window, [](QWidget *shown) { fitInside(shown, availableArea(shown)); });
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

void raiseOverFloatingPanel(QWidget *window)
{
    const QList<QWidget *> panels = floatingPanels(window);
    if (panels.isEmpty())
        return;
    QWidget *active = QApplication::activeWindow();
    QWidget *panel = panels.contains(active) ? active : panels.constFirst();
    // The window needs a window of its own to name a parent.
    (void)window->winId();
    if (!window->windowHandle() || !panel->windowHandle())
        return;
    window->windowHandle()->setTransientParent(panel->windowHandle());
    // Centred once framed: by then its size is settled (a message box sizes itself as it shows)
    // and its frame known.
    new PlacementOnceFramed(window, [panel = QPointer<QWidget>(panel)](QWidget *shown) {
        if (!panel || !panel->isVisible())
            return;
        QRect frame(QPoint(0, 0), shown->frameGeometry().size());
        frame.moveCenter(panel->frameGeometry().center());
        shown->move(keptInside(frame, availableArea(panel)).topLeft());
    });
}

void placeClearOfFloatingPanels(QWidget *window, QRect frame, const QRect &area)
{
    const auto arrange = [area](QWidget *shown, QRect asked) {
        // Fitted to the area first, so that its controls are found where they will be.
        asked = fittedInside(asked, area);
        shrinkTo(shown, asked.size(), area.isEmpty() ? asked.size() : area.size());
        if (shown->layout())
            shown->layout()->activate();
        const QList<QWidget *> panels = floatingPanels(shown);
        QList<QRect> frames;
        for (const QWidget *panel : panels)
            frames.append(panel->frameGeometry());
        const QSize margins = shown->frameGeometry().size() - shown->size();
        // Never smaller than the window lets itself be made, whatever its layout would allow.
        const QSize least = shown->minimumSizeHint().expandedTo(shown->minimumSize()) + margins;
        const Arrangement arrangement = besidePanels(asked, least, area, frames, controlsOf(shown));
        for (qsizetype i = 0; i < panels.size(); ++i) {
            if (arrangement.panels.at(i) != frames.at(i))
                panels.at(i)->move(arrangement.panels.at(i).topLeft());
        }
        shown->resize(shown->size() + arrangement.frame.size() - shown->frameGeometry().size());
        shown->move(arrangement.frame.topLeft());
        QList<QWidget *> covering;
        for (qsizetype i = 0; i < panels.size(); ++i) {
            if (panels.at(i)->frameGeometry().intersects(shown->frameGeometry()))
                covering.append(panels.at(i));
        }
        if (!covering.isEmpty() && shown->isVisible()) {
            for (QObject *earlier : shown->findChildren<QObject *>(PanelsBelowWhileShown::name(),
                                                                   Qt::FindDirectChildrenOnly))
                delete earlier;
            new PanelsBelowWhileShown(shown, covering);
            shown->raise();
        }
    };
    arrange(window, frame);
    if (window->isVisible() && window->windowHandle() && !window->windowHandle()->isExposed()) {
        new PlacementOnceFramed(
                window, [arrange](QWidget *shown) { arrange(shown, shown->frameGeometry()); });
    }
}

} // namespace WindowPlacement

#pragma once

#include <QObject>

class QWidget;

// Keeps a window that stays above the others (a floating panel) in that layer when it is shown
// again: hidden and shown at once, it may be mapped before the window manager has handled its
// withdrawal, which erases the layer the new map asked for (the window manager forgets a withdrawn
// window's state). Once the window is on screen, and so the withdrawal handled, the layer is asked
// for again, unless something holds the window below meanwhile. Made a child of the window.
class TopLayerAfterMapping final : public QObject
{
public:
    explicit TopLayerAfterMapping(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_awaitsMapping = false;
};

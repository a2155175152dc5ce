#pragma once

#include "support/CoroutineTest.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSize>

#include <qpa/qwindowsysteminterface.h>

namespace QuillstemTest {

// The primary screen made another size as a display's resolution is changed while the
// application runs: the change is announced to Qt through the window system's interface, as the
// platform announces a real one, and reaches the application the same way. Gives the screen back
// its size when it ends. Tests that link Qt6::GuiPrivate.
class ResizableScreen
{
public:
    ResizableScreen()
        : m_original(QGuiApplication::primaryScreen()->size())
    { }
    ~ResizableScreen() { (void)resize(m_original); }

    ResizableScreen(const ResizableScreen &) = delete;
    ResizableScreen &operator=(const ResizableScreen &) = delete;

    // Whether the screen has that size once the change has reached the application; its work
    // area is all of it, or what panels `leftPanel` pixels wide along its left edge and
    // `topPanel` pixels high along its top edge leave.
    [[nodiscard]] static bool resize(QSize size, int leftPanel = 0, int topPanel = 0)
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect geometry(screen->geometry().topLeft(), size);
        const QRect available = geometry.adjusted(leftPanel, topPanel, 0, 0);
        QWindowSystemInterface::handleScreenGeometryChange(screen, geometry, available);
        return waitUntil([screen, geometry, available] {
            return screen->geometry() == geometry && screen->availableGeometry() == available;
        });
    }

private:
    QSize m_original;
};

} // namespace QuillstemTest

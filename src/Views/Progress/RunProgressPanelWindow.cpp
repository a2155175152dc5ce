#include "RunProgressPanelWindow.h"

#include "WidgetKit/WindowPlacement.h"

#include <QCloseEvent>
#include <QVBoxLayout>

RunProgressPanelWindow::RunProgressPanelWindow(const QString &title, Focus focus, QWidget *content)
    : QWidget(nullptr,
              focus == Focus::takesFocus
                      ? Qt::Tool | Qt::WindowStaysOnTopHint
                      : Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                              | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_focus(focus)
{
    setWindowTitle(title);
    if (focus == Focus::neverTakesFocus)
        setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The content sizes the panel, also when its build log opens or closes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void RunProgressPanelWindow::showPanel()
{
    const bool wasVisible = isVisible();
    show();
    if (!wasVisible)
        WindowPlacement::centreOnActiveScreen(this);
    raise();
    if (m_focus == Focus::takesFocus)
        activateWindow();
}

void RunProgressPanelWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closedByUser();
}

void RunProgressPanelWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Grown by its content ("Show Full Error", the build log), the panel moves up rather than
    // past the bottom of the screen, where its buttons would be out of reach.
    if (isVisible())
        WindowPlacement::keepOnScreen(this);
}

#include "RunProgressPanelWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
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
        centreOnScreen();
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

void RunProgressPanelWindow::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

#include "RunProgressPanelWindow.h"

#include "WidgetKit/KeyboardRouter.h"
#include "WidgetKit/PanelBelowModalWindows.h"
#include "WidgetKit/TopLayerAfterMapping.h"
#include "WidgetKit/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

RunProgressPanelWindow::RunProgressPanelWindow(const QString &title, Focus focus, QWidget *content)
    : QWidget(nullptr,
              focus == Focus::takesFocus
                      ? Qt::Tool | Qt::WindowStaysOnTopHint
                      : Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                              | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_focus(focus)
    , m_content(content)
{
    setWindowTitle(title);
    if (focus == Focus::neverTakesFocus)
        setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The content sizes the panel, also when its build log opens or closes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Above every other window, but never above an alert or an open panel of ours.
    new PanelBelowModalWindows(this);
    new TopLayerAfterMapping(this);
    // Where the keyboard goes as a modal window over it closes, and whether the panel may take
    // it as it comes, are decided with every other window's.
    KeyboardRouter::instance();
}

bool RunProgressPanelWindow::showPanel(bool centred)
{
    const bool wasVisible = isVisible();
    // Under a modal window the panel takes no clicks or keys: it neither comes over that window
    // nor takes the focus from it.
    const bool underModalWindow = QApplication::activeModalWidget() != nullptr;
    // The keyboard is in another program, or in another window of ours: the user may be typing
    // there (a command, a name, a path), and keys meant for it must not land in the panel, where
    // a Tab and a Space would close a failure unseen and a Return press Try Again. The panel
    // shows above; a click gives it the keyboard. It takes it only where it has it already or a
    // question asked from it gives it back.
    const bool takesKeyboard = m_focus == Focus::takesFocus && !underModalWindow
            && KeyboardRouter::instance()->mayTakeKeyboard(this);
    if (m_focus == Focus::takesFocus && !takesKeyboard)
        KeyboardRouter::instance()->comesWithoutKeyboard(this);
    else if (m_focus == Focus::takesFocus)
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    show();
    if (!wasVisible || centred)
        WindowPlacement::centreOnActiveScreen(this);
    if (underModalWindow)
        return false;
    // Raised while the keyboard is elsewhere, some window managers (xfwm4) give it the keyboard
    // too. A panel that comes up is on top of its layer anyway, and one that is up stays where it
    // is in it.
    if (!takesKeyboard)
        return false;
    raise();
    // Left to Qt, the keyboard would sit on a button: the first one when the panel first becomes
    // active, and Close once a failure hides Stop under it. A Space typed next would press that
    // button and take the failure away before it was seen. On the content, typed text does
    // nothing; Return still presses Try Again and Tab reaches the buttons.
    m_content->setFocus(Qt::ActiveWindowFocusReason);
    return KeyboardRouter::instance()->takeKeyboard(this);
}

void RunProgressPanelWindow::askForAttention()
{
    KeyboardRouter::instance()->askForAttention(this);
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

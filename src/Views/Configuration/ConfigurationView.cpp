#include "Views/Configuration/ConfigurationView.h"

#include "Look/Palette.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Configuration/ConfigurationDetailView.h"
#include "Views/Configuration/ConfigurationSidebar.h"
#include "Views/Configuration/ConfigurationStatusBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSplitter>
#include <QWindow>

namespace {

// The one-pixel line between the sidebar and the detail, in the separator colour of the palette
// as it is when drawn.
class DividerHandle final : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::separatorColor(palette()));
    }
};

class DividedSplitter final : public QSplitter
{
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle *createHandle() override { return new DividerHandle(orientation(), this); }
};

} // namespace

ConfigurationView::ConfigurationView(ConfigurationEditorModel *model,
                                     ConfigurationRunControlModel *runControl,
                                     std::function<void()> settingsAction,
                                     QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_sidebar(new ConfigurationSidebar(model, std::move(settingsAction)))
    , m_detail(new ConfigurationDetailView(model, runControl))
{
    setObjectName(QStringLiteral("configurationView"));
    setMinimumSize(minimumWidth, minimumHeight);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);

    auto *splitter = new DividedSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("configurationSplitView"));
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    splitter->addWidget(m_sidebar);
    splitter->addWidget(m_detail);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({sidebarIdealWidth, 960 - sidebarIdealWidth});

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

void ConfigurationView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && m_detail->statusBar()->triggerDefaultAction()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ConfigurationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The native window sees every press before any widget does, whichever takes it (a disabled
    // one, an empty stretch of the form, a button): installing again only moves the filter up.
    if (QWindow *handle = window()->windowHandle())
        handle->installEventFilter(this);
}

bool ConfigurationView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window()->windowHandle())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress)
        m_model->noteUserAct();
    // Keys typed on for a name whose edit another writer ended move to no control and press
    // none, until the user acts in the window: a Tab and a Space meant for the name would
    // otherwise reach the first control and press it.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && m_model->awaitsTheUser()) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

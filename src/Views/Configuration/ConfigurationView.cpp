#include "Views/Configuration/ConfigurationView.h"

#include "Look/Palette.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Configuration/ConfigurationDetailView.h"
#include "Views/Configuration/ConfigurationSidebar.h"
#include "Views/Configuration/ConfigurationStatusBar.h"
#include "WidgetKit/KeyboardRouter.h"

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
    // Keys typed on for a name whose edit another writer ended were meant for what the removal
    // ended: a Tab and a Space would reach the first control and press it. They act again once
    // the user clicks in the window or changes the draft.
    connect(model, &ConfigurationEditorModel::changed, this, [this] {
        const bool awaits = m_model->awaitsTheUser();
        if (awaits && !m_keysHeldForTheUser)
            KeyboardRouter::instance()->holdKeysUntilAClick(window());
        else if (!awaits && m_keysHeldForTheUser)
            KeyboardRouter::instance()->endHold(window());
        m_keysHeldForTheUser = awaits;
    });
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
    return QWidget::eventFilter(watched, event);
}

#include "Views/Configuration/ConfigurationView.h"

#include "Look/Palette.h"
#include "Views/Configuration/ConfigurationDetailView.h"
#include "Views/Configuration/ConfigurationSidebar.h"
#include "Views/Configuration/ConfigurationStatusBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSplitter>

ConfigurationView::ConfigurationView(ConfigurationEditorModel *model,
                                     ConfigurationRunControlModel *runControl,
                                     std::function<void()> settingsAction,
                                     QWidget *parent)
    : QWidget(parent)
    , m_sidebar(new ConfigurationSidebar(model, std::move(settingsAction)))
    , m_detail(new ConfigurationDetailView(model, runControl))
{
    setObjectName(QStringLiteral("configurationView"));
    setMinimumSize(minimumWidth, minimumHeight);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("configurationSplitView"));
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }")
                                    .arg(Palette::separatorColor(palette()).name(QColor::HexArgb)));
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

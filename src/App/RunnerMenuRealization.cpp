#include "RunnerMenuRealization.h"

#include "App/ApplicationMenuBar.h"
#include "App/RunnerMenuHeaderView.h"

#include <QMenu>
#include <QWidgetAction>

namespace {

void clear(QMenu *menu)
{
    // Submenus of the previous opening are children of the menu; clear() leaves them behind.
    const QList<QMenu *> submenus = menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    menu->clear();
    qDeleteAll(submenus);
}

void addItems(QMenu *menu, const Menu &description)
{
    menu->setToolTipsVisible(true);
    for (const MenuItem &item : description.items) {
        if (item.isSeparator) {
            menu->addSeparator();
            continue;
        }
        if (item.submenu) {
            auto *submenu = new QMenu(plainMenuTitle(item.title), menu);
            addItems(submenu, *item.submenu);
            QAction *holder = menu->addMenu(submenu);
            holder->setEnabled(item.isEnabled);
            continue;
        }
        QAction *action = menu->addAction(plainMenuTitle(item.title));
        action->setShortcut(ApplicationMenuBar::keySequence(item));
        action->setEnabled(item.isEnabled);
        action->setCheckable(item.isChecked);
        action->setChecked(item.isChecked);
        action->setToolTip(item.toolTip);
        if (item.handler)
            QObject::connect(
                    action, &QAction::triggered, action, [handler = item.handler] { handler(); });
    }
}

} // namespace

namespace RunnerMenuRealization {

void fill(QMenu *menu, const RunnerMenuController::BuiltMenu &built)
{
    clear(menu);
    Menu items = built.menu;
    if (built.headerView && !items.items.isEmpty()) {
        // The header row is a view; where menus are drawn by another process, its title shows.
        auto *header = new QWidgetAction(menu);
        header->setText(plainMenuTitle(items.items.first().title));
        // Left enabled so that the view keeps its colours; it has nothing to perform.
        header->setDefaultWidget(new RunnerMenuHeaderView(*built.headerView));
        menu->addAction(header);
        items.items.removeFirst();
    }
    addItems(menu, items);
}

} // namespace RunnerMenuRealization

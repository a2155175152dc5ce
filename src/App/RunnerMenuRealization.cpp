#include "RunnerMenuRealization.h"

#include "App/ApplicationMenuBar.h"
#include "App/RunnerMenuHeaderView.h"

#include <QKeyEvent>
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

constexpr char headerName[] = "runnerMenuHeaderAction";

// The header row shows what runs; it performs nothing and draws no highlight. Up and Down pass
// it by, so that the first Down lands on the first item that does something, as it does in a
// menu without a header.
class HeaderSkipping final : public QObject
{
public:
    explicit HeaderSkipping(QMenu *menu)
        : QObject(menu)
        , m_menu(menu)
    {
        setObjectName(name());
        menu->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("runnerMenuHeaderSkipping"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_menu || event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Down && key != Qt::Key_Up)
            return false;
        QList<QAction *> actionable;
        for (QAction *action : m_menu->actions()) {
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()
                && action->objectName() != QLatin1String(headerName))
                actionable.append(action);
        }
        if (actionable.isEmpty())
            return true;
        const qsizetype current = actionable.indexOf(m_menu->activeAction());
        const qsizetype count = actionable.size();
        qsizetype next = 0;
        if (key == Qt::Key_Down)
            next = current < 0 ? 0 : (current + 1) % count;
        else
            next = current < 0 ? count - 1 : (current + count - 1) % count;
        m_menu->setActiveAction(actionable.at(next));
        return true;
    }

private:
    QMenu *m_menu;
};

} // namespace

namespace RunnerMenuRealization {

void fill(QMenu *menu, const RunnerMenuController::BuiltMenu &built)
{
    clear(menu);
    Menu items = built.menu;
    if (built.headerView && !items.items.isEmpty()) {
        // The header row is a view; where menus are drawn by another process, its title shows.
        auto *header = new QWidgetAction(menu);
        header->setObjectName(QLatin1String(headerName));
        header->setText(plainMenuTitle(items.items.first().title));
        // Left enabled so that the view keeps its colours; it has nothing to perform.
        header->setDefaultWidget(new RunnerMenuHeaderView(*built.headerView));
        menu->addAction(header);
        items.items.removeFirst();
        if (!menu->findChild<QObject *>(HeaderSkipping::name(), Qt::FindDirectChildrenOnly))
            new HeaderSkipping(menu);
    }
    addItems(menu, items);
}

} // namespace RunnerMenuRealization

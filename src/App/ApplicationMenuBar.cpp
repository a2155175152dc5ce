/*
 * Turns a Menu description into a QMenuBar of QMenus and QActions and decides each item's enabled
 * state. The actions that have shortcuts are added to windows so those keys work wherever the
 * focus is. setMainMenu rebuilds the bar and the list of shortcut actions; attach adds the listed
 * actions to one window, and attachToEveryWindow installs an application event filter so that each
 * window is attached when it is shown. Choosing an item goes through trigger.
 */
#include "ApplicationMenuBar.h"

#include "App/StandardMenuActions.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// A validator that says no stops everything; a handler wins over the target; otherwise only
// application and first-responder items reach StandardMenuActions, and any other item does
// nothing.
void trigger(const MenuItem &item)
{
    if (item.validator && !item.validator())
        return;
    if (item.handler) {
        item.handler();
        return;
    }
    if (item.target == MenuItemTarget::application || item.target == MenuItemTarget::firstResponder)
        StandardMenuActions::perform(item.action);
}

} // namespace

ApplicationMenuBar::ApplicationMenuBar(QObject *parent)
    : QObject(parent)
{ }

ApplicationMenuBar::~ApplicationMenuBar()
{
    // A window that took the menu bar into its layout may already have deleted it.
    delete m_menuBar.data();
}

// With autoenabling off, or for a separator, the item's own flag decides; a submenu holder is
// always enabled, and an owner item asks its validator, or is enabled just when it has a handler.
bool ApplicationMenuBar::isEffectivelyEnabled(const MenuItem &item, bool autoenables)
{
    if (!autoenables || item.isSeparator)
        return item.isEnabled;
    if (item.submenu)
        return true;
    switch (item.target) {
    case MenuItemTarget::none:
        return false;
    case MenuItemTarget::owner:
        return item.validator ? item.validator() : static_cast<bool>(item.handler);
    case MenuItemTarget::application:
    case MenuItemTarget::firstResponder:
        return StandardMenuActions::canPerform(item.action);
    }
    // Reached only for a target value outside the enumerators handled above.
    return false;
}

// Command maps to Ctrl and control to Meta, in portable text; for example command plus option with
// "h" gives "Ctrl+Alt+H". An empty key equivalent gives an empty sequence, so realize keeps no
// shortcut action for that item.
QKeySequence ApplicationMenuBar::keySequence(const MenuItem &item)
{
    if (item.keyEquivalent.isEmpty())
        return {};
    QString text;
    if (item.modifiers.testFlag(MenuModifier::command))
        text += QStringLiteral("Ctrl+");
    if (item.modifiers.testFlag(MenuModifier::control))
        text += QStringLiteral("Meta+");
    if (item.modifiers.testFlag(MenuModifier::option))
        text += QStringLiteral("Alt+");
    if (item.modifiers.testFlag(MenuModifier::shift))
        text += QStringLiteral("Shift+");
    return QKeySequence(text + item.keyEquivalent.toUpper(), QKeySequence::PortableText);
}

void ApplicationMenuBar::setMainMenu(const Menu &menu)
{
    m_mainMenu = menu;
    // The list is emptied before the old bar is deleted, and realize fills it again; only
    // top-level items that have a submenu become menus of the new bar.
    m_shortcutActions.clear();
    // A menu set again replaces the old one, its key equivalents in windows included.
    delete m_menuBar.data();
    m_menuBar = new QMenuBar;
    m_menuBar->setObjectName(QStringLiteral("applicationMenuBar"));
    for (const MenuItem &item : menu.items) {
        if (item.submenu)
            m_menuBar->addMenu(realize(*item.submenu, m_menuBar.data()));
    }
    // Windows lose the old actions when the old bar deletes them, so the new ones are added to the
    // windows already shown.
    if (m_attachesToEveryWindow)
        attachToShownWindows();
}

void ApplicationMenuBar::attach(QWidget *window)
{
    if (!window)
        return;
    const Qt::WindowType type = window->windowType();
    // Popups and tool tips are skipped, so menus and hints never carry the application's
    // shortcuts.
    if (type == Qt::Popup || type == Qt::ToolTip)
        return;
    // An action already there keeps its place: showing a window again adds nothing.
    const QList<QAction *> present = window->actions();
    // A pointer is null once its menu bar has been deleted along with a window that took it into
    // its layout.
    for (const QPointer<QAction> &action : std::as_const(m_shortcutActions)) {
        if (action && !present.contains(action.data()))
            window->addAction(action);
    }
}

void ApplicationMenuBar::attachToEveryWindow()
{
    // A second call changes nothing, so the filter is installed only once.
    if (m_attachesToEveryWindow)
        return;
    m_attachesToEveryWindow = true;
    qApp->installEventFilter(this);
    attachToShownWindows();
}

void ApplicationMenuBar::attachToShownWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            attach(window);
    }
}

bool ApplicationMenuBar::eventFilter(QObject *watched, QEvent *event)
{
    // Every shown widget passes through here, but only windows are attached, and the event is
    // always passed on, never consumed.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow())
            attach(widget);
    }
    return QObject::eventFilter(watched, event);
}

QMenu *ApplicationMenuBar::realize(const Menu &menu, QWidget *parent)
{
    // Builds menus recursively, parenting each submenu to the menu that holds it, so the whole
    // tree goes with the menu bar.
    auto *qmenu = new QMenu(plainMenuTitle(menu.title), parent);
    QList<std::pair<QAction *, MenuItem>> validated;
    for (const MenuItem &item : menu.items) {
        if (item.isSeparator) {
            qmenu->addSeparator();
            continue;
        }
        if (item.submenu) {
            QMenu *submenu = realize(*item.submenu, qmenu);
            // A holder with an empty title, such as File, Edit or Window, takes the title of its
            // submenu.
            submenu->setTitle(
                    plainMenuTitle(item.title.isEmpty() ? item.submenu->title : item.title));
            qmenu->addMenu(submenu);
            continue;
        }
        QAction *action = qmenu->addAction(plainMenuTitle(item.title));
        action->setShortcut(keySequence(item));
        // Standard commands check their responder when chosen, so that their shortcuts work
        // between openings of the menu; everything else shows its state at once.
        const bool standard = item.target == MenuItemTarget::application
                || item.target == MenuItemTarget::firstResponder;
        action->setEnabled(standard && menu.autoenablesItems
                                   ? true
                                   : isEffectivelyEnabled(item, menu.autoenablesItems));
        // The item is captured by value, so choosing the action uses the description as it stood
        // when the menu was made.
        connect(action, &QAction::triggered, this, [item] { trigger(item); });
        if (!action->shortcut().isEmpty())
            m_shortcutActions.append(action);
        validated.append({action, item});
    }
    if (menu.autoenablesItems) {
        // Opening the menu shows each item's real state; closing it enables the standard items
        // again so their shortcuts keep working while the menu is closed.
        connect(qmenu, &QMenu::aboutToShow, this, [validated] {
            for (const auto &[action, item] : validated)
                action->setEnabled(isEffectivelyEnabled(item, true));
        });
        connect(qmenu, &QMenu::aboutToHide, this, [validated] {
            for (const auto &[action, item] : validated) {
                if (item.target == MenuItemTarget::application
                    || item.target == MenuItemTarget::firstResponder)
                    action->setEnabled(true);
            }
        });
    }
    return qmenu;
}

// Qt reads "&" as a mnemonic marker; our titles are plain text.
QString plainMenuTitle(const QString &title)
{
    // For example "Save & Quit" becomes "Save && Quit", which Qt then shows as "Save & Quit".
    QString escaped = title;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

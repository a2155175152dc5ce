#pragma once

#include "App/MenuItem.h"

#include <QAction>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QWidget;

// A title as a menu shows it: "&" is a letter, not the mark of a shortcut key.
QString plainMenuTitle(const QString &title);

// The application's menu bar on this desktop: it receives the main menu (with its Services and
// Window menus) as a description and turns it into a QMenuBar. Where the desktop has a global
// menu bar, Qt shows it there; elsewhere a window shows it in its own layout, and the menu's key
// equivalents are attached to every window so that they work in whichever has the focus.
class ApplicationMenuBar : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationMenuBar(QObject *parent = nullptr);
    ~ApplicationMenuBar() override;

    void setMainMenu(const Menu &menu);
    const Menu &mainMenu() const { return m_mainMenu; }
    void setServicesMenu(std::shared_ptr<Menu> menu) { m_servicesMenu = std::move(menu); }
    std::shared_ptr<Menu> servicesMenu() const { return m_servicesMenu; }
    void setWindowsMenu(std::shared_ptr<Menu> menu) { m_windowsMenu = std::move(menu); }
    std::shared_ptr<Menu> windowsMenu() const { return m_windowsMenu; }

    // Null before the main menu is set. A window may take it into its layout; it stays ours.
    QMenuBar *menuBar() const { return m_menuBar.data(); }
    // Makes the menu's shortcuts work while this window is active.
    void attach(QWidget *window);
    // Attaches the menu's shortcuts to every window of the application as it is shown, those
    // made later included; menus and tool tips excepted.
    void attachToEveryWindow();

    // Whether the item can be chosen now, as an automatically enabling menu shows it.
    static bool isEffectivelyEnabled(const MenuItem &item, bool autoenables);
    static QKeySequence keySequence(const MenuItem &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *realize(const Menu &menu, QWidget *parent);
    void attachToShownWindows();

    Menu m_mainMenu;
    std::shared_ptr<Menu> m_servicesMenu;
    std::shared_ptr<Menu> m_windowsMenu;
    QPointer<QMenuBar> m_menuBar;
    bool m_attachesToEveryWindow = false;
    // The menus' own: gone with a menu bar that a window took and deleted with itself.
    QList<QPointer<QAction>> m_shortcutActions;
};

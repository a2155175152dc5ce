#pragma once

#include "App/MenuItem.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The application's menu bar on this desktop: it receives the main menu (with its Services and
// Window menus) as a description and turns it into a QMenuBar. Where the desktop has a global
// menu bar, Qt shows it there; elsewhere windows attach() it so its shortcuts work in them.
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

    QMenuBar *menuBar() const { return m_menuBar.get(); }
    // Makes the menu's shortcuts work while this window is active.
    void attach(QWidget *window);

    // Whether the item can be chosen now, as an automatically enabling menu shows it.
    static bool isEffectivelyEnabled(const MenuItem &item, bool autoenables);
    static QKeySequence keySequence(const MenuItem &item);

private:
    QMenu *realize(const Menu &menu, QWidget *parent);

    Menu m_mainMenu;
    std::shared_ptr<Menu> m_servicesMenu;
    std::shared_ptr<Menu> m_windowsMenu;
    std::unique_ptr<QMenuBar> m_menuBar;
    QList<QAction *> m_shortcutActions;
};

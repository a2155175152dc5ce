#pragma once

#include "App/MenuItem.h"

#include <QObject>

#include <functional>

class ApplicationMenuBar;

// The application's main menu: the application menu, File, Edit and Window, built as a
// description and installed once in the application's menu bar. Three items are the
// application's own ("Show Quillstem", "Settings…", "Check for Updates…"); the rest are the
// standard commands performed by the application or by whatever has the focus.
class ApplicationMenuController : public QObject
{
    Q_OBJECT

public:
    ApplicationMenuController(ApplicationMenuBar *application,
                              std::function<void()> showQuillstemAction,
                              std::function<void()> settingsAction,
                              std::function<void(MenuItem &)> configureCheckForUpdatesMenuItem,
                              QObject *parent = nullptr);

    // Builds the menus and hands them to the application; called once.
    void install();

    MenuItem makeApplicationMenuItem();
    MenuItem makeEditMenuItem() const;
    MenuItem makeWindowMenuItem() const;

    void showQuillstem();
    void openSettings();

private:
    MenuItem ownItem(const QString &title,
                     const QString &action,
                     const QString &key,
                     void (ApplicationMenuController::*method)());

    ApplicationMenuBar *m_application;
    std::function<void()> m_showQuillstemAction;
    std::function<void()> m_settingsAction;
    std::function<void(MenuItem &)> m_configureCheckForUpdatesMenuItem;
};

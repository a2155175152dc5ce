#pragma once

#include <QFlags>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Menus are described as plain values first, so that tests read titles, keys, order and enabled
// states without a display; MenuBarRealization turns a description into Qt menus.

// Our menus speak the Mac's modifiers; Command becomes Ctrl and Option becomes Alt on this desktop.
enum class MenuModifier { command = 0x1, option = 0x2, shift = 0x4, control = 0x8 };
Q_DECLARE_FLAGS(MenuModifiers, MenuModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(MenuModifiers)

// Who performs an item's action.
enum class MenuItemTarget {
    none, // nothing: a title, a separator, a holder of a submenu
    firstResponder, // the focused window or text field, by the standard action's name
    application, // the application itself, by the standard action's name
    owner, // the object that built the item, through its handler
};

struct Menu;

struct MenuItem
{
    QString title;
    QString action; // the standard action's name ("performClose:", "copy:"); empty when none
    QString keyEquivalent; // "w", ","; empty when none
    MenuModifiers modifiers = MenuModifier::command;
    MenuItemTarget target = MenuItemTarget::none;
    bool isSeparator = false;
    bool isEnabled = true;
    bool isChecked = false; // shows a check mark
    QString toolTip;
    std::function<void()> handler; // run when chosen, for the owner's items
    std::function<bool()> validator; // asked at every opening of a menu that enables automatically
    std::shared_ptr<Menu> submenu;

    static MenuItem separator()
    {
        MenuItem item;
        item.isSeparator = true;
        item.modifiers = {};
        return item;
    }
};

struct Menu
{
    QString title;
    QList<MenuItem> items;
    // Automatic enabling: standard items follow their responders and validators are asked at
    // each opening; otherwise every item keeps the enabled state it was built with.
    bool autoenablesItems = true;
};

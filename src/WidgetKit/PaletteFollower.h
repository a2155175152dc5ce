#pragma once

#include <QIcon>
#include <QList>

#include <functional>

class QAbstractButton;
class QComboBox;
class QPalette;
class QWidget;

// Colours a widget works out from the palette it sits in (a secondary text colour, a tint made
// legible on its background, a symbol in the colour of a button's title) are worked out again
// each time that palette changes: when the desktop switches between light and dark, or a window
// is given another palette. Each follower lives as long as its widget.
namespace PaletteFollower {

// Calls `apply` now, after every change of `widget`'s parent or of its enabled state, and once
// the events of a change of its palette have been handled; never from within itself.
void follow(QWidget *widget, std::function<void()> apply);

// Gives `widget` the colours `change` sets on the palette it inherits, now and after every change
// of that palette. `change` is called once for each colour group (active, inactive, disabled),
// the palette's current group set to it, and what it sets for that group is kept: a colour read
// from the disabled text is never drawn once the widget is enabled. Only the colours `change`
// sets are the widget's own; the rest keep following the window. A widget has one such rule: a
// later one (or setDestructive) replaces it.
void derive(QWidget *widget, std::function<void(QPalette &)> change);

// Works out every colour that follows `widget`'s palette again, for a rule whose inputs changed
// (a button that now stops rather than runs).
void refresh(QWidget *widget);

// The palette `widget` inherits: its parent's, or the application's for a window, its current
// colour group the one `widget` is drawn with.
[[nodiscard]] QPalette inherited(const QWidget *widget);

// Shows `symbol` as a template image on `button`: its shape in the colour of the button's title,
// in every appearance, as the desktop's own toolbar symbols are drawn. A later call replaces the
// symbol.
void setSymbol(QAbstractButton *button, const QIcon &symbol);

// Gives `button` a title in the destructive red, made legible on its face (Palette::destructive),
// in every appearance; false gives it back the palette's title colour. Disabled, it takes the
// palette's disabled title colour like any other button. This is the button's palette rule
// (derive).
void setDestructive(QAbstractButton *button, bool destructive = true);

// The same for the entries of a pop-up menu, in the order of its entries.
void setSymbols(QComboBox *box, const QList<QIcon> &symbols);

} // namespace PaletteFollower

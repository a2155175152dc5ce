#pragma once

#include "ViewModels/Settings/SettingsStatusLook.h"

#include <QColor>
#include <QList>

#include <optional>

class QPalette;
class QPushButton;
class CardDivider;
class CardMessage;

// Turns what a settings look names into the desktop's colours and button styles.
namespace SettingsLookStyle {

[[nodiscard]] QColor color(SettingsStatusLook::Tint tint, const QPalette &palette);
[[nodiscard]] QList<QColor> colors(const QList<SettingsStatusLook::Tint> &tints,
                                   const QPalette &palette);
// Title, style and whether it can be pressed. A prominent button is the accent-filled one.
void apply(QPushButton *button, const SettingsStatusLook::Button &look);
[[nodiscard]] bool isProminent(const QPushButton *button);
// Shows a card's message row with the divider above it, or hides both when there is none.
void showMessage(CardDivider *divider,
                 CardMessage *row,
                 const std::optional<SettingsStatusLook::Message> &message);

} // namespace SettingsLookStyle

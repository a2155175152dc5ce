/*
 * Turns the settings look's named tints into colours and applies a button look to a push button.
 * color takes secondary from the given palette and every other tint from a fixed palette colour;
 * colors maps a list one element at a time. apply always updates the title and enabled state, but
 * swaps the palette only when prominence changes. It records prominence in a dynamic property,
 * which isProminent reads back. showMessage shows or hides a message row and its divider together.
 */
#include "SettingsLookStyle.h"

#include "Look/Palette.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/CardMessage.h"
#include "WidgetKit/PaletteFollower.h"

#include <QPalette>
#include <QPushButton>

using SettingsStatusLook::Tint;

namespace {

// On a new button this property is unset. An invalid QVariant never equals QVariant(false), so the
// first apply always sets a palette, and isProminent reads false.
const char *const prominentProperty = "settingsProminent";

} // namespace

QColor SettingsLookStyle::color(Tint tint, const QPalette &palette)
{
    switch (tint) {
    case Tint::secondary:
        return Palette::secondaryColor(palette);
    case Tint::red:
        return Palette::systemRed();
    case Tint::orange:
        return Palette::systemOrange();
    case Tint::green:
        return Palette::systemGreen();
    case Tint::teal:
        return Palette::systemTeal();
    case Tint::cyan:
        return Palette::systemCyan();
    case Tint::blue:
        return Palette::systemBlue();
    case Tint::indigo:
        return Palette::systemIndigo();
    case Tint::purple:
        return Palette::systemPurple();
    case Tint::pink:
        // Pink falls through to the return after the switch. That return also serves any value
        // that no case matches.
        break;
    }
    return Palette::systemPink();
}

QList<QColor> SettingsLookStyle::colors(const QList<Tint> &tints, const QPalette &palette)
{
    QList<QColor> result;
    for (const Tint tint : tints)
        result.append(color(tint, palette));
    return result;
}

void SettingsLookStyle::apply(QPushButton *button, const SettingsStatusLook::Button &look)
{
    button->setText(look.title);
    button->setEnabled(look.isEnabled);
    const bool prominent = look.style == SettingsStatusLook::ButtonStyle::borderedProminent;
    // When prominence is unchanged, only the title and enabled state are updated. Repeated redraws
    // therefore leave the palette alone.
    if (button->property(prominentProperty) == QVariant(prominent))
        return;
    button->setProperty(prominentProperty, prominent);
    // The accent fill comes from the palette, so the style still draws the frame and the
    // disabled look; roles not set here follow the window's palette.
    QPalette palette;
    if (prominent) {
        palette.setColor(QPalette::Active, QPalette::Button, Palette::prominentButtonFace());
        palette.setColor(QPalette::Inactive, QPalette::Button, Palette::prominentButtonFace());
        palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::white);
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::white);
    }
    // For a plain button this empty palette replaces any accent colours set earlier, so the button
    // returns to the window's look.
    button->setPalette(palette);
}

bool SettingsLookStyle::isProminent(const QPushButton *button)
{
    return button->property(prominentProperty).toBool();
}

void SettingsLookStyle::showMessage(CardDivider *divider,
                                    CardMessage *row,
                                    const std::optional<SettingsStatusLook::Message> &message)
{
    // When there is no message, the row keeps its old symbol and text but is hidden.
    if (message) {
        row->setSymbol(message->symbol, color(message->tint, row->palette()));
        row->setMessage(message->text);
    }
    divider->setVisible(message.has_value());
    row->setVisible(message.has_value());
}

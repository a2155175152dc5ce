#include "SettingsLookStyle.h"

#include "SettingsUI/SettingsCardDivider.h"
#include "SettingsUI/SettingsCardMessage.h"
#include "SettingsUI/SettingsStyle.h"
#include "Views/Settings/SystemColors.h"

#include <QPalette>
#include <QPushButton>

using SettingsStatusLook::Tint;

namespace {

const char *const prominentProperty = "settingsProminent";

} // namespace

QColor SettingsLookStyle::color(Tint tint, const QPalette &palette)
{
    switch (tint) {
    case Tint::secondary:
        return SettingsStyle::secondaryColor(palette);
    case Tint::red:
        return SystemColors::red;
    case Tint::orange:
        return SystemColors::orange;
    case Tint::green:
        return SystemColors::green;
    case Tint::teal:
        return SystemColors::teal;
    case Tint::cyan:
        return SystemColors::cyan;
    case Tint::blue:
        return SystemColors::blue;
    case Tint::indigo:
        return SystemColors::indigo;
    case Tint::purple:
        return SystemColors::purple;
    case Tint::pink:
        break;
    }
    return SystemColors::pink;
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
    if (button->property(prominentProperty) == QVariant(prominent))
        return;
    button->setProperty(prominentProperty, prominent);
    // The accent fill comes from the palette, so the style still draws the frame and the
    // disabled look; roles not set here follow the window's palette.
    QPalette palette;
    if (prominent) {
        palette.setColor(QPalette::Active, QPalette::Button, SystemColors::blue);
        palette.setColor(QPalette::Inactive, QPalette::Button, SystemColors::blue);
        palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::white);
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(palette);
}

bool SettingsLookStyle::isProminent(const QPushButton *button)
{
    return button->property(prominentProperty).toBool();
}

void SettingsLookStyle::markDestructive(QPushButton *button)
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::ButtonText, SystemColors::red);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, SystemColors::red);
    button->setPalette(palette);
}

void SettingsLookStyle::showMessage(SettingsCardDivider *divider,
                                    SettingsCardMessage *row,
                                    const std::optional<SettingsStatusLook::Message> &message)
{
    if (message) {
        row->setSymbol(message->symbol, color(message->tint, row->palette()));
        row->setMessage(message->text);
    }
    divider->setVisible(message.has_value());
    row->setVisible(message.has_value());
}

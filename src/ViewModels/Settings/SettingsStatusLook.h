#pragma once

#include <QString>

// What a settings card shows for a state, in words and named colours, so that the choice is
// tested without a window; the pane turns the colours into the desktop's own.
namespace SettingsStatusLook {

// The desktop's named colours a pill, message row or icon badge is drawn in; secondary follows
// the palette.
enum class Tint { secondary, red, orange, green, teal, cyan, blue, indigo, purple, pink };

enum class ButtonStyle { standard, borderedProminent };

// A status capsule: a word or two in a colour.
struct Pill
{
    QString title;
    Tint tint = Tint::secondary;

    bool operator==(const Pill &) const = default;
};

// A message row inside a card: a tinted symbol beside a text.
struct Message
{
    QString symbol;
    Tint tint = Tint::secondary;
    QString text;

    bool operator==(const Message &) const = default;
};

struct Button
{
    QString title;
    ButtonStyle style = ButtonStyle::standard;
    bool isEnabled = true;

    bool operator==(const Button &) const = default;
};

// The launcher and every skill location read the same way by what is at their place; Kind is
// either installation state's enumeration.
template<typename Kind>
[[nodiscard]] Pill installationPill(Kind kind)
{
    switch (kind) {
    case Kind::unavailable:
        return {QStringLiteral("Unavailable"), Tint::orange};
    case Kind::notInstalled:
        return {QStringLiteral("Not Installed"), Tint::secondary};
    case Kind::installed:
        return {QStringLiteral("Installed"), Tint::green};
    case Kind::updateAvailable:
        return {QStringLiteral("Update Available"), Tint::blue};
    case Kind::conflict:
        break;
    }
    return {QStringLiteral("Conflict"), Tint::orange};
}

// The red row that shows a failure's own description.
[[nodiscard]] inline Message errorMessage(const QString &text)
{
    return {QStringLiteral("xmark.circle.fill"), Tint::red, text};
}

} // namespace SettingsStatusLook

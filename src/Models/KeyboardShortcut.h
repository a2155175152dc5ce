#pragma once

#include "Models/JsonDecodingError.h"

#include <QString>

// One recorded key combination, in the form the settings keep it: the key's virtual key code
// and the modifier mask of macOS, as the JSON text
// {"carbonKeyCode":N,"carbonModifiers":M}.
struct KeyboardShortcut
{
    // Modifier bits of the mask.
    static constexpr int commandModifier = 0x0100;
    static constexpr int shiftModifier = 0x0200;
    static constexpr int optionModifier = 0x0800;
    static constexpr int controlModifier = 0x1000;

    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    QString toJsonText() const;
    [[nodiscard]] static JsonResult<KeyboardShortcut> fromJsonText(const QString &text);

    bool operator==(const KeyboardShortcut &) const = default;
};

/*
 * Writes a shortcut as compact JSON text that holds its key code and modifier mask, and reads such
 * text back. Reading stops at the first problem: text that is not a JSON object, a missing or
 * non-integer field, or a value outside 0 to 0xFFFF.
 */
#include "KeyboardShortcut.h"

#include "Models/JsonReading.h"

#include <QJsonDocument>

QString KeyboardShortcut::toJsonText() const
{
    const QJsonObject object{{QStringLiteral("carbonKeyCode"), carbonKeyCode},
                             {QStringLiteral("carbonModifiers"), carbonModifiers}};
    // Compact output has no spaces or line breaks, for example
    // {"carbonKeyCode":15,"carbonModifiers":256}.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

JsonResult<KeyboardShortcut> KeyboardShortcut::fromJsonText(const QString &text)
{
    const auto object = Json::parseObject(text.toUtf8());
    if (!object)
        return std::unexpected(object.error());
    const auto keyCode = Json::requiredInteger(*object, QStringLiteral("carbonKeyCode"));
    if (!keyCode)
        return std::unexpected(keyCode.error());
    const auto modifiers = Json::requiredInteger(*object, QStringLiteral("carbonModifiers"));
    if (!modifiers)
        return std::unexpected(modifiers.error());
    // Key codes and masks are small numbers; anything else was not written by a recorder.
    if (*keyCode < 0 || *keyCode > 0xFFFF)
        return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::invalidValue,
                                                 QStringLiteral("carbonKeyCode"),
                                                 QStringLiteral("out of range")});
    if (*modifiers < 0 || *modifiers > 0xFFFF)
        return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::invalidValue,
                                                 QStringLiteral("carbonModifiers"),
                                                 QStringLiteral("out of range")});
    // After the range checks both values fit in an int, so the casts cannot lose bits.
    return KeyboardShortcut{static_cast<int>(*keyCode), static_cast<int>(*modifiers)};
}

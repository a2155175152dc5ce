#pragma once

#include <QString>
#include <QStringView>

#include <expected>

// What a new name of a configuration or a simulator must be: one line of at most 256 characters
// (code points), without control characters. Checked where a name comes in (commands, the
// editor's rename); names already stored are taken as they are and escaped when shown.
namespace NameRules {

inline constexpr qsizetype maximumLength = 256;

enum class Subject { configuration, simulator };

struct Refusal
{
    enum class Kind { controlCharacter, tooLong };

    Kind kind;
    Subject subject;

    // One sentence, as a command's "invalid_arguments" message and the editor show it.
    QString description() const;

    bool operator==(const Refusal &) const = default;
};

// The name as it will be stored, that is after any trimming the caller does.
[[nodiscard]] std::expected<void, Refusal> checkNewName(QStringView name, Subject subject);

} // namespace NameRules

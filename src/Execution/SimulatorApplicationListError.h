#pragma once

#include <QString>

// The text "simctl listapps" printed could not be read as a list of installed applications.
// The reader's own reason is dropped: the user can do nothing with it.
struct SimulatorApplicationListError
{
    enum class Kind {
        invalidPropertyList,
    };

    Kind kind = Kind::invalidPropertyList;

    static SimulatorApplicationListError invalidPropertyList() { return {}; }

    QString description() const
    {
        return QStringLiteral("Quillstem couldn't read the installed-app list returned by simctl.");
    }

    bool operator==(const SimulatorApplicationListError &) const = default;
};

#pragma once

#include <QString>

// Why the run coordinator refused a start. A refusal changes nothing.
struct RunCoordinatorStartError
{
    enum class Kind {
        // The destination cannot run, or it is a simulator being deleted or already deleted;
        // carries the destination's name.
        destinationUnavailable,
        // Another operation is current, or another start is being admitted.
        busy,
    };

    Kind kind = Kind::busy;
    QString destinationName;

    static RunCoordinatorStartError destinationUnavailable(QString destinationName)
    {
        return {Kind::destinationUnavailable, std::move(destinationName)};
    }
    static RunCoordinatorStartError busy() { return {Kind::busy, {}}; }

    QString description() const;

    bool operator==(const RunCoordinatorStartError &) const = default;
};

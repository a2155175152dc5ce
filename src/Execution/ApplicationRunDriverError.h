#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The run driver's own failures: all of them about bringing the device viewer forward after a
// simulator launch.
struct ApplicationRunDriverError
{
    enum class Kind {
        // Neither candidate exists; carries every candidate looked at, in order.
        destinationViewerMissing,
        destinationViewerActivationRejected,
        destinationViewerActivationTimedOut,
    };

    Kind kind = Kind::destinationViewerMissing;
    QList<QUrl> candidates;

    static ApplicationRunDriverError destinationViewerMissing(QList<QUrl> candidates)
    {
        return {Kind::destinationViewerMissing, std::move(candidates)};
    }
    static ApplicationRunDriverError destinationViewerActivationRejected()
    {
        return {Kind::destinationViewerActivationRejected, {}};
    }
    static ApplicationRunDriverError destinationViewerActivationTimedOut()
    {
        return {Kind::destinationViewerActivationTimedOut, {}};
    }

    QString description() const;

    bool operator==(const ApplicationRunDriverError &) const = default;
};

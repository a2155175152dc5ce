#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/RunDestinationKind.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// One place where a scheme can be built and run, as xcodebuild lists it: a simulator, a connected
// device or this Mac. Everything beyond the stored fields is derived on each call, cheap enough
// for every redraw.
struct RunDestination
{
    QString identifier;
    QString name;
    QString platform;
    std::optional<QString> architecture;
    std::optional<QString> operatingSystem;
    // The key-value pairs of the tool's line; an invalidated simulator also carries "error".
    QMap<QString, QString> properties;
    bool isEligible = false;
    std::optional<QString> ineligibilityReason;

    // Identity in lists and pickers: platform, "|", identifier. Equality compares every field,
    // so two destinations with one identity can still differ.
    QString id() const;
    RunDestinationKind kind() const;
    // Eligible, with a real identifier, and not one of the generic "Any ..." entries.
    bool isRunnable() const;
    QString symbolName() const;
    // Platform, operating system and architecture, the empty ones left out, joined by " · ".
    QString subtitle() const;

    QJsonObject toJson() const;
    static JsonResult<RunDestination> fromJson(const QJsonObject &object);

    bool operator==(const RunDestination &) const = default;
};

size_t qHash(const RunDestination &destination, size_t seed = 0) noexcept;

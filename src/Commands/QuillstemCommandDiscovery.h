#pragma once

#include "Commands/QuillstemCommandContainer.h"
#include "Commands/QuillstemCommandDestination.h"
#include "Commands/QuillstemCommandXcode.h"
#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

// What one discovery found for a project location. The lists after "containers" are empty
// when discovery stopped before it could fill them.
struct QuillstemCommandDiscovery
{
    QList<QuillstemCommandXcode> xcodes;
    QList<QuillstemCommandContainer> containers;
    QStringList schemes;
    QStringList buildConfigurations;
    QList<QuillstemCommandDestination> destinations;
    std::optional<QString> selectedXcodePath; // the developer directory used for the listings
    std::optional<QString> selectedProjectPath; // only when exactly one container was found
    std::optional<QString> selectedScheme;

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandDiscovery> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandDiscovery &) const = default;
};

#pragma once

#include "Models/BuiltProduct.h"
#include "Models/RunnerConfiguration.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Everything a driver needs for one run of a built product.
struct ExecutionRequest
{
    RunnerConfiguration configuration;
    BuiltProduct product;
    // Passed to the application unchanged and in order.
    QStringList arguments;
    // The application's own launch environment; how it reaches the application depends on the
    // destination (prefixed for the launch tools, as it is for a Mac application).
    QMap<QString, QString> environment;

    bool operator==(const ExecutionRequest &) const = default;
};

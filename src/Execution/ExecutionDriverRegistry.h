#pragma once

#include "ExecutionDriver.h"
#include "ExecutionDriverRegistryError.h"
#include "ExecutionMode.h"

#include <QHash>
#include <QList>

#include <expected>
#include <memory>

// The driver of each execution mode, fixed at construction.
class ExecutionDriverRegistry
{
public:
    // Keyed by each driver's mode; of two drivers for one mode the later one wins.
    explicit ExecutionDriverRegistry(const QList<std::shared_ptr<ExecutionDriver>> &drivers);

    [[nodiscard]] std::expected<std::shared_ptr<ExecutionDriver>, ExecutionDriverRegistryError>
    driver(ExecutionMode mode) const;

private:
    QHash<ExecutionMode, std::shared_ptr<ExecutionDriver>> m_drivers;
};

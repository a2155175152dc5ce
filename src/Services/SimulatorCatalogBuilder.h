#pragma once

#include "Models/SimulatorCatalog.h"
#include "Services/SimulatorCatalogEnvelope.h"

#include <QString>

#include <array>

// Turns what "simctl list -j" printed into the catalog the rest of the application reads:
// device types from the top level and from every runtime's supported list (the runtime's record
// wins), runtimes merged by identifier (available records preferred), older listings without
// supported lists given the top-level types that fit the runtime's platform and version, and
// every list in the order the windows show it.
namespace SimulatorCatalogBuilder {

SimulatorCatalog build(const SimulatorCatalogEnvelope &envelope);

// "17.0.1" -> {17, 0, 1}; "18" -> {18, 0, 0}; "1.2.3.4" -> {1, 2, 3}. Empty pieces are dropped;
// a piece that is not a plain decimal integer (an optional sign, then digits) or does not fit in
// 64 bits reads as 0.
std::array<qint64, 3> versionTriple(const QString &version);

// Whether a device type of this product family runs on a runtime of this platform, for runtimes
// that do not list their device types: "ios" takes iPhone, iPad and iPod families, "tvos" TV,
// "watchos" Watch, "xros" and "visionos" Vision; letter case is ignored, other platforms take
// nothing.
bool platformMatches(const QString &runtimePlatform, const QString &productFamily);

} // namespace SimulatorCatalogBuilder

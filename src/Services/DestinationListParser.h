#pragma once

#include "Models/RunDestination.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

// Reads the text "xcodebuild -showdestinations" prints: sections headed "Available
// destinations ..." or "Ineligible destinations ..." (also "Destinations compatible/incompatible
// ..."), each holding lines "{ key:value, key:value }". Lines before any header count as
// ineligible; every other line is ignored. Of destinations with one identity the first stays.
// A listing with no readable line gives an empty list, not an error.
QList<RunDestination> parseDestinations(QStringView text);

// One "{ ... }" line into its keys and values. A piece without a colon continues the previous
// value, which gets back the comma it was split at ("error:Unlock it, then try again" stays
// whole); a value keeps everything after its first colon.
QMap<QString, QString> parseDestinationPairs(QStringView line);

#pragma once

#include "Models/RunnerConfiguration.h"

#include <optional>

class ConfigurationStore;

// A configuration created while the store could not write (a full disk) exists in Quillstem but
// not yet on disk. A client told so may ask again; asking again must find that one rather than
// make a second.
namespace UnwrittenConfiguration {

// The stored configuration equal to `configuration` in all but its id and dates, while the
// store still waits to write its changes; none otherwise.
std::optional<RunnerConfiguration> matching(ConfigurationStore &store,
                                            const RunnerConfiguration &configuration);

} // namespace UnwrittenConfiguration

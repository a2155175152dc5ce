#pragma once

// What sort of place a destination is. Always derived from the destination's platform and never
// stored, so there is no wire text for it.
enum class RunDestinationKind { mac, simulator, device };

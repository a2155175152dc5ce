#pragma once

struct RunnerConfiguration;

// What an editor stores when someone else changed its configuration since it was read: the
// stored configuration, with every value the editor changed since `baseline` (what it read)
// taken from `edited`. The project, installation, scheme, destination and build configuration
// go together, so that a scheme never lands in another writer's project.
RunnerConfiguration mergingEditorChanges(const RunnerConfiguration &stored,
                                         const RunnerConfiguration &edited,
                                         const RunnerConfiguration &baseline);

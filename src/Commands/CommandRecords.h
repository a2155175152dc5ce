#pragma once

#include "Commands/QuillstemCommandCompletion.h"
#include "Commands/QuillstemCommandConfiguration.h"
#include "Commands/QuillstemCommandContainer.h"
#include "Commands/QuillstemCommandDestination.h"
#include "Commands/QuillstemCommandLogSummary.h"
#include "Commands/QuillstemCommandOperation.h"
#include "Commands/QuillstemCommandOperationRecord.h"
#include "Commands/QuillstemCommandXcode.h"
#include "Models/ProjectContainer.h"
#include "Models/RunDestination.h"
#include "Models/RunnerActivity.h"
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperation.h"
#include "Models/RunnerOperationCompletion.h"
#include "Models/RunnerOperationRecord.h"
#include "Models/XcodeInstallation.h"

#include <QString>
#include <QUuid>

#include <optional>

// The domain's values as the command protocol writes them.
namespace CommandRecords {

// isActive: the configuration is the store's active one.
QuillstemCommandConfiguration configuration(const RunnerConfiguration &configuration,
                                            const std::optional<QUuid> &activeConfigurationID);
QuillstemCommandXcode xcode(const XcodeInstallation &installation);
QuillstemCommandContainer container(const ProjectContainer &container);
QuillstemCommandDestination destination(const RunDestination &destination);

QuillstemCommandOperation operation(const RunnerOperation &operation);
QuillstemCommandCompletion completion(const RunnerOperationCompletion &completion);
// A finished record as a completion whose message is the record's first non-empty line; none
// while the record has no outcome or no completion date.
std::optional<QuillstemCommandCompletion> completion(const RunnerOperationRecord &record);
// The summary, when given, is written only for a finished record.
QuillstemCommandOperationRecord operationRecord(const RunnerOperationRecord &record,
                                                std::optional<QuillstemCommandLogSummary> logSummary = std::nullopt);

// The status line of an activity; a preparing build says "Preparing to build".
QString statusMessage(const RunnerActivity &activity, const std::optional<RunnerOperation> &operation);

} // namespace CommandRecords

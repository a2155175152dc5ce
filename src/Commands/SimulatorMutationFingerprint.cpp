/*
 * Copies the command and its six selector fields verbatim, with no trimming, so only a retry that
 * resends them identically is treated as the same request.
 */
#include "SimulatorMutationFingerprint.h"

#include "Commands/QuillstemCommandRequest.h"

SimulatorMutationFingerprint SimulatorMutationFingerprint::of(
        const QuillstemCommandRequest &request)
{
    return SimulatorMutationFingerprint{request.command,
                                        request.configurationReference,
                                        request.xcodeReference,
                                        request.simulatorName,
                                        request.simulatorRuntimeReference,
                                        request.simulatorDeviceTypeReference,
                                        request.simulatorSourceIdentifier};
}

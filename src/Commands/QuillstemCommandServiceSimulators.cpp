#include "QuillstemCommandService.h"

// The simulator commands ("listSimulators", "createSimulator", "cloneSimulator") answer here.
// Until they are built, a client learns that this application does not offer them yet.
QCoro::Task<QuillstemCommandService::Result> QuillstemCommandService::simulatorCommand(
        QuillstemCommandRequest request)
{
    co_return std::unexpected(
            ServiceError::commandFailed(QStringLiteral("Quillstem does not offer the command ")
                                        + toWireText(request.command) + QStringLiteral(" yet.")));
}

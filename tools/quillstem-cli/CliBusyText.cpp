#include "CliBusyText.h"

#include "Models/JsonTextForms.h"

namespace CliBusyText {

QString holder(const QuillstemCommandStatus &status)
{
    if (!status.activeOperation)
        return {};
    const QuillstemCommandOperation &operation = *status.activeOperation;
    const QString id = Json::formatUuid(operation.id);
    // Only an operation started over the socket skips the trust prompt.
    const QString startedBy = operation.trustConfirmationBypassed
            ? QStringLiteral("by the command line or an agent")
            : QStringLiteral("from the desktop");
    // Quillstem's own suggestion names 'quillstem stop' just above this, for whoever asks; what
    // follows says for whom it holds.
    return QStringLiteral("Quillstem is busy with the %1 of %2 (operation %3), started %4.\n"
                          "Wait for it with 'quillstem operation wait %3 --until exited --timeout "
                          "%5', then try again.\n"
                          "Stop it only if it is your own operation: 'quillstem stop' ends "
                          "whatever runs, whoever started it.")
            .arg(toWireText(operation.kind), operation.configurationName, id, startedBy)
            .arg(waitLimit.count());
}

} // namespace CliBusyText

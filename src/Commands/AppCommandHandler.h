#pragma once

#include "Commands/CommandHandlerContext.h"
#include "Commands/CommandHandling.h"
#include "Commands/QuillstemCommandDoctorCheck.h"

#include <QObject>

// The commands about Quillstem itself: "ping" (who answers), "status" (what runs and what ran
// last) and "doctor" (whether the protocol, the socket, the installed command and the active
// configuration's project, Xcode and destination are usable). Main thread only.
class AppCommandHandler : public QObject, public CommandHandling
{
    Q_OBJECT

public:
    explicit AppCommandHandler(CommandHandlerContext context, QObject *parent = nullptr);

    QuillstemCommandGroup group() const override;
    QCoro::Task<Result> handle(QuillstemCommandRequest request,
                               std::stop_token callerLeft = {}) override;

private:
    QuillstemCommandResponse ping(const QuillstemCommandRequest &request) const;
    QuillstemCommandResponse status(const QuillstemCommandRequest &request) const;
    // Lists the active configuration's destinations, which runs Xcode's tools; they are stopped
    // when the caller leaves.
    QCoro::Task<Result> doctor(QuillstemCommandRequest request, std::stop_token callerLeft);
    QuillstemCommandDoctorCheck commandInstallationCheck() const;

    CommandHandlerContext m_context;
};

#pragma once

#include "Commands/CommandHandlerContext.h"
#include "Commands/QuillstemCommandName.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/ServiceError.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <stop_token>

class CommandHandling;

// The one entry of every command of the socket protocol. Each request passes two checks (is
// command-line control allowed, is it protocol 4) and goes to the handler of its command's
// group, found through the table of commands; a refusal of any kind becomes a failed response
// with the protocol's error code. Until the configuration store has read its file, every command
// but a ping waits for it. Main thread only.
//
// Commands that ask Xcode something suspend while its tools run; other requests are answered
// meanwhile, so a handler reads the stores again after every such wait.
class QuillstemCommandService : public QObject
{
    Q_OBJECT

public:
    // What the service and every handler work with. The stores and the run coordinator must
    // outlive it.
    using Services = CommandHandlerContext;

    // Builds every group's handler; they live as long as the service, so the simulator
    // commands keep their idempotency records for the service's life.
    explicit QuillstemCommandService(Services services, QObject *parent = nullptr);

    // Never fails: every refusal is a failed response echoing the request's identifiers. Once
    // `callerLeft` is stopped, the command stops the tools it runs and makes nothing; what it
    // answers then is for nobody.
    QCoro::Task<QuillstemCommandResponse> handle(QuillstemCommandRequest request,
                                                 std::stop_token callerLeft = {});

    // The failed response for a refusal: its code, message and suggestions as they are.
    static QuillstemCommandResponse failureResponse(const QuillstemCommandRequest &request,
                                                    const ServiceError &error);
    template<typename Error>
    static QuillstemCommandResponse failureResponse(const QuillstemCommandRequest &request,
                                                    const Error &error)
    {
        return failureResponse(request, ServiceError::from(error));
    }

private:
    // Enters the handler for its group; the handler is a child of the service.
    void add(CommandHandling *handler);

    std::function<bool()> m_allowsCommandLineControl;
    QPointer<ConfigurationStore> m_configurationStore;
    QHash<QuillstemCommandGroup, CommandHandling *> m_handlers;
};

#pragma once

#include "Commands/ConfigurationCommandHandler.h"
#include "Services/ConfigurationStore.h"
#include "support/CoroutineTest.h"

// Deletes a stored configuration as an agent does, through the command service's
// "deleteConfiguration", confirmed: whether the service answered that it was deleted.
inline bool deleteElsewhere(ConfigurationStore *store, const QString &name)
{
    CommandHandlerContext context;
    context.configurationStore = store;
    ConfigurationCommandHandler handler(context);
    QuillstemCommandRequest remove
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::deleteConfiguration);
    remove.configurationReference = name;
    remove.confirmed = true;
    const auto answer = QuillstemTest::runTask(handler.handle(remove));
    return answer && answer->has_value();
}

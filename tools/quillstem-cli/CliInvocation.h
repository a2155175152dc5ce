#pragma once

#include "CliMilestone.h"
#include "Commands/QuillstemCommandRequest.h"

#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

// `operation wait`: which operation, until what, for how long at most.
struct CliOperationWait
{
    QUuid operationID;
    CliMilestone until = CliMilestone::exited;
    std::optional<std::chrono::seconds> timeout;
};

// One run of the tool, as its command line asked for it.
struct CliInvocation
{
    enum class Action {
        help, // print the help of `helpTopic` (all commands when empty)
        version, // print the tool's own version
        request, // send `request` once and print its answer
        wait, // poll the operation of `wait` until its milestone
    };

    Action action = Action::request;
    QuillstemCommandRequest request;
    bool json = false;
    bool launchesApplication = true;
    // How long one request may wait for its answer. Generous: a discovery or a simulator
    // creation runs Xcode's tools before it answers.
    static constexpr std::chrono::seconds defaultRequestLimit{120};
    std::chrono::seconds requestLimit = defaultRequestLimit;
    // The longest --timeout: a year, far past any wait a person or an agent means, and far
    // below what the clocks' arithmetic can hold.
    static constexpr std::chrono::seconds longestTimeout{365 * 24 * 60 * 60};
    QString helpTopic;
    std::optional<CliOperationWait> wait;
};

// A command line the tool refuses: the fix, and the usage line of the command it was for.
struct CliUsageError
{
    QString message;
    QString usage;
};

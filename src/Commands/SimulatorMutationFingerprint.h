#pragma once

#include "Commands/QuillstemCommandName.h"

#include <QString>

#include <optional>

struct QuillstemCommandRequest;

// What makes two simulator requests with one idempotency key the same request: the command and
// its selectors exactly as sent, untrimmed, so an absent reference differs from an empty one and
// "A" from "A ". Identifiers and every other field take no part.
struct SimulatorMutationFingerprint
{
    QuillstemCommandName command = QuillstemCommandName::createSimulator;
    std::optional<QString> configurationReference;
    std::optional<QString> xcodeReference;
    std::optional<QString> name;
    std::optional<QString> runtimeReference;
    std::optional<QString> deviceTypeReference;
    std::optional<QString> sourceIdentifier;

    static SimulatorMutationFingerprint of(const QuillstemCommandRequest &request);

    bool operator==(const SimulatorMutationFingerprint &) const = default;
};

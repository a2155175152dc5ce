/*
 * Declares the two simulator changes, their wire-text conversion in both directions, and the hash
 * that lets the enum key a QHash.
 */
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Which change a simulator result reports.
enum class QuillstemCommandSimulatorMutation { create, clone };

QString toWireText(QuillstemCommandSimulatorMutation mutation);
std::optional<QuillstemCommandSimulatorMutation> simulatorMutationFromWireText(QStringView text);
// The defaulted seed lets the call be made with the value alone.
size_t qHash(QuillstemCommandSimulatorMutation mutation, size_t seed = 0) noexcept;
